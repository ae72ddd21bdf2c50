#include "toolkit/log_view.h"

namespace toolkit {

namespace {

QString lineText(std::string_view line) {
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

}  // namespace

int LogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant LogModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    return lineText(m_lines[index.row()]);
}

void LogModel::appendLine(std::string_view line) {
    const int at = rowCount();
    beginInsertRows(QModelIndex(), at, at);
    m_lines.push_back(line);
    endInsertRows();
}

void LogModel::setLines(model::LineList lines) {
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

LogView::LogView(QWidget* parent) : QListView(parent), m_model(new LogModel(this)) {
    setModel(m_model);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
}

QString LogView::toPlainText() const {
    QString text;
    for (size_t i = 0; i < lines().size(); ++i) {
        if (i > 0) {
            text += QLatin1Char('\n');
        }
        text += lineText(lines()[i]);
    }
    return text;
}

}  // namespace toolkit
