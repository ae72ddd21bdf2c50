#pragma once

#include <array>

#include <QAbstractTableModel>
#include <QString>

#include "model/step_record.h"

namespace toolkit {

// The rows of the step table as a Qt model: a vector of records, all text.
class StepGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit StepGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const model::StepList& rows() const { return m_rows; }
    // What the view shows of a cell inside the table (its DisplayRole).
    QString shownText(int row, int column) const;
    // Counts the changes of the rows: it grows at every change of a cell's text
    // or of the rows' number or order, and at nothing else.
    quint64 revision() const { return m_revision; }
    void setRowCount(int count);
    void setCell(int column, int row, model::CellText text);
    void replaceRows(model::StepList rows);
    void insertRow(int at, model::StepRecord row);
    void removeRow(int at);
    void swapRows(int a, int b);

    // Header texts as stored: a two-line header joins its lines with one CR.
    QString header(int column) const;
    void setHeader(int column, const QString& text);

private:
    model::StepList m_rows;
    std::array<QString, model::kStepColumns> m_headers;
    quint64 m_revision = 0;
};

}  // namespace toolkit
