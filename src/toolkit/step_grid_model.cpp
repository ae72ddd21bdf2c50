#include "toolkit/step_grid_model.h"

#include <algorithm>

#include "toolkit/guard.h"

namespace toolkit {

using model::kStepColumns;
using model::StepRecord;

namespace {

// No cell shows more than this many bytes of its text, however wide it is
// dragged: the view gets a prefix, so a cell of millions of characters costs
// no more to show than a short one. The cell itself keeps its whole text.
constexpr size_t kShownCellBytes = 4096;

QString shownCellString(const model::CellText& text) {
    std::string_view shown = text.view();
    if (shown.size() > kShownCellBytes) {
        size_t end = kShownCellBytes;
        // Not inside a UTF-8 sequence.
        while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) {
            --end;
        }
        shown = shown.substr(0, end);
    }
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

}  // namespace

StepGridModel::StepGridModel(QObject* parent) : QAbstractTableModel(parent) {}

QString StepGridModel::shownText(int row, int column) const {
    return shownCellString(m_rows[row].cells[column]);
}

int StepGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int StepGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kStepColumns;
}

QVariant StepGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kStepColumns) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return shownText(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        default:
            return {};
    }
}

QVariant StepGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kStepColumns) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole: {
            // The stored header joins its two lines with a CR; Qt breaks lines at LF.
            QString shown = m_headers[section];
            shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            return shown;
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        default:
            return {};
    }
}

Qt::ItemFlags StepGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void StepGridModel::setRowCount(int count) {
    const int current = rowCount();
    count = std::max(count, 0);
    if (count > current) {
        beginInsertRows(QModelIndex(), current, count - 1);
        m_rows.resize(count);
        ++m_revision;
        endInsertRows();
    } else if (count < current) {
        beginRemoveRows(QModelIndex(), count, current - 1);
        m_rows.resize(count);
        ++m_revision;
        endRemoveRows();
    }
}

void StepGridModel::setCell(int column, int row, model::CellText text) {
    // Read through the const access, which gives a row never written no record.
    const model::StepList& rows = m_rows;
    if (rows[row].cells[column].view() != text.view()) {
        ++m_revision;
    }
    m_rows[row].cells[column] = std::move(text);
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void StepGridModel::replaceRows(model::StepList rows) {
    beginResetModel();
    m_rows = std::move(rows);
    ++m_revision;
    endResetModel();
}

void StepGridModel::insertRow(int at, StepRecord row) {
    beginInsertRows(QModelIndex(), at, at);
    m_rows.insert(at, std::move(row));
    ++m_revision;
    endInsertRows();
}

void StepGridModel::removeRow(int at) {
    beginRemoveRows(QModelIndex(), at, at);
    m_rows.erase(at);
    ++m_revision;
    endRemoveRows();
}

void StepGridModel::swapRows(int a, int b) {
    m_rows.swapRows(a, b);
    ++m_revision;
    for (int row : {a, b}) {
        emit dataChanged(index(row, 0), index(row, kStepColumns - 1), {Qt::DisplayRole});
    }
}

QString StepGridModel::header(int column) const {
    return column >= 0 && column < kStepColumns ? m_headers[column] : QString();
}

void StepGridModel::setHeader(int column, const QString& text) {
    if (column < 0 || column >= kStepColumns) {
        raiseError(QStringLiteral("Column index, %1, out of bounds").arg(column));
    }
    m_headers[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

}  // namespace toolkit
