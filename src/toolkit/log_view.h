#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QListView>

#include "model/effect_file.h"

namespace toolkit {

// The lines of a log, kept in memory in one buffer; a whole effect file can be
// a million lines.
class LogModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit LogModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const model::LineList& lines() const { return m_lines; }
    void appendLine(std::string_view line);
    void setLines(model::LineList lines);

private:
    model::LineList m_lines;
};

// A read-only view of log lines that never takes the focus.
class LogView : public QListView {
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);

    void clear() { m_model->setLines(model::LineList()); }
    void appendLine(const QString& line) { m_model->appendLine(line.toStdString()); }
    void setLines(model::LineList lines) { m_model->setLines(std::move(lines)); }
    const model::LineList& lines() const { return m_model->lines(); }
    // The lines joined by line feeds.
    QString toPlainText() const;

private:
    LogModel* m_model;
};

}  // namespace toolkit
