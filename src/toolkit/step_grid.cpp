#include "toolkit/step_grid.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "toolkit/cell_delegate.h"
#include "toolkit/guard.h"

namespace toolkit {

using model::kStepColumns;
using model::StepRecord;

namespace {

QString cellString(const model::CellText& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr int kHeaderHeight = 45;
constexpr int kColumnWidth = 60;
constexpr int kRowHeight = 22;

// The column header. Its height is fixed and its sections keep the widths set
// here or by the user, so Qt's measure of a section from its text is never
// used; Qt measures in bold, for highlighted sections this table never shows,
// and would load the bold font for that alone.
class ColumnHeader : public QHeaderView {
public:
    explicit ColumnHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    QSize sectionSizeFromContents(int) const override {
        return QSize(defaultSectionSize(), height());
    }
};

}  // namespace

StepGrid::StepGrid(QWidget* parent)
    : QTableView(parent), m_model(new StepGridModel(this)), m_delegate(new CellDelegate(this)) {
    // Fonts and headers are set up before the model arrives, whose columns the
    // headers take up at once: each font a header measures in is loaded.
    setHorizontalHeader(new ColumnHeader(this));
    skipTextShaping();
    QHeaderView* columns = horizontalHeader();
    columns->setFixedHeight(kHeaderHeight);
    columns->setDefaultSectionSize(kColumnWidth);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setSectionsMovable(false);
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignCenter);
    columns->setStretchLastSection(false);

    QHeaderView* rowHeader = verticalHeader();
    rowHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowHeader->setDefaultSectionSize(kRowHeight);
    rowHeader->hide();

    setModel(m_model);
    setItemDelegate(m_delegate);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setShowGrid(true);
    // The view keeps its room for the grid lines, but the lines are drawn here.
    setGridStyle(Qt::NoPen);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::ClickFocus);

    setColumnHidden(model::ColHidden, true);
}

// Cell texts are digits and plain Latin words, for which the text shaper only
// kerns and ligates: without it a cell costs a third less to draw, which counts
// when playback repaints rows at every step. Kept through any later font.
void StepGrid::skipTextShaping() {
    if (!(font().styleStrategy() & QFont::PreferNoShaping)) {
        QFont unshaped = font();
        unshaped.setStyleStrategy(
            QFont::StyleStrategy(unshaped.styleStrategy() | QFont::PreferNoShaping));
        setFont(unshaped);
    }
    // The column headers keep the shaper: their words have kerned pairs and
    // ligatures ("TIME", "effect"), and they are not repainted during playback.
    QFont shaped = font();
    shaped.setStyleStrategy(QFont::StyleStrategy(shaped.styleStrategy() & ~QFont::PreferNoShaping));
    if (horizontalHeader()->font() != shaped) {
        horizontalHeader()->setFont(shaped);
    }
    // The hidden row header shows no text, but sizes its rows by its font's
    // height, which is the same either way; shaped, it needs no font of its own.
    if (verticalHeader()->font() != shaped) {
        verticalHeader()->setFont(shaped);
    }
}

void StepGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        skipTextShaping();
    }
}

void StepGrid::setRowCount(int count) {
    m_model->setRowCount(count);
    viewport()->update();
}

void StepGrid::replaceRows(model::StepList rows) {
    m_model->replaceRows(std::move(rows));
    viewport()->update();
}

void StepGrid::insertRow(int at, StepRecord row) {
    if (at < 0 || at > rowCount()) {
        raiseError(QStringLiteral("Row index, %1, out of bounds").arg(at));
    }
    m_model->insertRow(at, std::move(row));
    viewport()->update();
}

void StepGrid::removeRow(int at) {
    requireRow(at);
    m_model->removeRow(at);
    viewport()->update();
}

void StepGrid::replaceRow(int at, StepRecord row) {
    requireRow(at);
    for (int column = 0; column < kStepColumns; ++column) {
        m_model->setCell(column, at, std::move(row.cells[column]));
    }
}

void StepGrid::swapRows(int a, int b) {
    requireRow(a);
    requireRow(b);
    m_model->swapRows(a, b);
}

QString StepGrid::cell(int column, int row) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kStepColumns) {
        return QString();
    }
    return cellString(m_model->rows()[row].cells[column]);
}

void StepGrid::requireRow(int row) const {
    if (row < 0 || row >= rowCount()) {
        raiseError(QStringLiteral("Row index, %1, out of bounds").arg(row));
    }
}

void StepGrid::setCell(int column, int row, const QString& text) {
    requireRow(row);
    if (column < 0 || column >= kStepColumns) {
        raiseError(QStringLiteral("Column index, %1, out of bounds").arg(column));
    }
    m_model->setCell(column, row, text.toStdString());
}

void StepGrid::selectCell(int column, int row) {
    if (column == m_column && row == m_row) {
        return;
    }
    const int previous = m_row;
    m_column = column;
    m_row = row;
    // Only the two rows whose mark moved are repainted, not the whole view;
    // as one rectangle when they touch, as playback's next row does.
    const QRect before = rowMarkBand(previous);
    const QRect after = rowMarkBand(row);
    const bool touch = !before.isEmpty() && !after.isEmpty() &&
                       before.adjusted(0, 0, 0, 1).intersects(after.adjusted(0, 0, 0, 1));
    if (touch) {
        updateBand(before | after);
    } else {
        updateBand(before);
        updateBand(after);
    }
    if (m_selectionReaction) {
        m_selectionReaction();
    }
}

// Cells are painted top to bottom, so a row's fill reaching beyond it is seen
// in the row above and covered by the row below: what shows a row's mark is
// its band shifted up by the painter's reach.
QRect StepGrid::rowMarkBand(int row) const {
    if (row < 0 || row >= rowCount()) {
        return QRect();
    }
    const int top = rowViewportPosition(row) - m_painterReach;
    // Below the last row nothing covers its reach.
    const int below = row == rowCount() - 1 ? 2 * m_painterReach : 0;
    return QRect(0, top, viewport()->width(), rowHeight(row) + below);
}

void StepGrid::updateBand(const QRect& band) {
    if (band.intersects(viewport()->rect())) {
        viewport()->update(band);
    }
}

void StepGrid::updateRowMark(int row) {
    updateBand(rowMarkBand(row));
}

void StepGrid::selectFromUser(int column, int row) {
    runGuarded([&] { selectCell(column, row); });
    // Keyboard moves keep the selection in view; the program's own selections
    // scroll only where the caller says so.
    scrollTo(m_model->index(std::clamp(row, 0, std::max(rowCount() - 1, 0)),
                            std::clamp(column, 0, model::kVisibleColumns - 1)));
}

void StepGrid::setTopRow(int row) {
    // Rows just added are not yet in the scroll range until the view lays out.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(std::max(row, 0));
}

int StepGrid::topRow() const {
    return rowAt(0);
}

int StepGrid::bottomRow() const {
    if (rowCount() == 0) {
        return -1;
    }
    const int row = rowAt(viewport()->height() - 1);
    return row < 0 ? rowCount() - 1 : row;
}

int StepGrid::visibleRowCount() const {
    return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

// The cells are painted here rather than by QTableView::paintEvent, which per
// cell copies a style option, asks the model through QVariant, has the style
// draw a row panel (nothing, with no selection and no alternating rows) and
// strokes grid lines of no pen. The order is the view's: for each rectangle of
// the region, its rows top to bottom, each row's columns left to right, every
// cell once per paint, so a painter's fill that reaches beyond its cell covers
// and is covered as it was.
void StepGrid::paintEvent(QPaintEvent* event) {
    const QHeaderView* columns = horizontalHeader();
    const QHeaderView* rows = verticalHeader();
    QPainter painter(viewport());
    if (columns->count() == 0 || rows->count() == 0) {
        return;
    }
    m_paintRegion = event->region();
    paintCells(painter, m_paintRegion);
    m_paintRegion = QRegion();
    drawGridLines(painter, event->region());
}

// The part of a paint rectangle that lies on the table's cells, with the
// visual rows and columns it meets, as the view finds them; none where it
// meets no cell.
std::optional<StepGrid::VisualSpan> StepGrid::visualSpanOf(QRect area) const {
    const QHeaderView* columns = horizontalHeader();
    const QHeaderView* rows = verticalHeader();
    const bool rightToLeft = isRightToLeft();
    const int lastX = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    const int lastY = rows->length() - rows->offset() - 1;
    area.setBottom(std::min(area.bottom(), lastY));
    if (rightToLeft) {
        area.setLeft(std::max(area.left(), viewport()->width() - lastX));
    } else {
        area.setRight(std::min(area.right(), lastX));
    }
    if (!area.isValid()) {
        return std::nullopt;
    }
    int left = columns->visualIndexAt(area.left());
    int right = columns->visualIndexAt(area.right());
    if (rightToLeft) {
        std::swap(left, right);
    }
    const int bottom = rows->visualIndexAt(area.bottom());
    VisualSpan span{area, left == -1 ? 0 : left, right == -1 ? columns->count() - 1 : right,
                    rows->visualIndexAt(area.top()), bottom == -1 ? rows->count() - 1 : bottom};
    if (span.top == -1 || span.top > span.bottom) {
        return std::nullopt;
    }
    return span;
}

void StepGrid::paintCells(QPainter& painter, const QRegion& region) {
    const QHeaderView* columns = horizontalHeader();
    const QHeaderView* rows = verticalHeader();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // As the view draws an enabled item (every cell here is).
    if (option.state & QStyle::State_Enabled) {
        option.palette.setCurrentColorGroup(QPalette::Normal);
    }
    const int gridSize = showGrid() ? 1 : 0;
    const bool rightToLeft = isRightToLeft();

    const int firstVisualRow = std::max(rows->visualIndexAt(0), 0);
    int lastVisualRow = rows->visualIndexAt(rows->height());
    if (lastVisualRow == -1) {
        lastVisualRow = rowCount() - 1;
    }
    int firstVisualColumn = columns->visualIndexAt(0);
    int lastVisualColumn = columns->visualIndexAt(columns->width());
    if (rightToLeft) {
        std::swap(firstVisualColumn, lastVisualColumn);
    }
    firstVisualColumn = firstVisualColumn == -1 ? 0 : firstVisualColumn;
    lastVisualColumn = lastVisualColumn == -1 ? columns->count() - 1 : lastVisualColumn;
    const int columnSpan = lastVisualColumn - firstVisualColumn + 1;
    m_drawn.assign(size_t(std::max(0, (lastVisualRow - firstVisualRow + 1) * columnSpan)), false);

    GridCellPaint cell;
    cell.painter = &painter;
    cell.option = &option;
    for (const QRect& rect : region) {
        const std::optional<VisualSpan> span = visualSpanOf(rect);
        if (!span) {
            continue;
        }
        const auto& [area, left, right, top, bottom] = *span;
        for (int visualRow = top; visualRow <= bottom; ++visualRow) {
            const int row = rows->logicalIndex(visualRow);
            if (rows->isSectionHidden(row)) {
                continue;
            }
            const int rowY = rowViewportPosition(row);
            const int rowH = rowHeight(row) - gridSize;
            const bool covered = coveredByRowBelow(row);
            for (int visualColumn = left; visualColumn <= right; ++visualColumn) {
                const int bit =
                    (visualRow - firstVisualRow) * columnSpan + visualColumn - firstVisualColumn;
                if (bit < 0 || size_t(bit) >= m_drawn.size() || m_drawn[size_t(bit)]) {
                    continue;
                }
                m_drawn[size_t(bit)] = true;
                const int column = columns->logicalIndex(visualColumn);
                if (columns->isSectionHidden(column) || covered) {
                    continue;
                }
                option.rect = QRect(columnViewportPosition(column) + (gridSize && rightToLeft),
                                    rowY, columnWidth(column) - gridSize, rowH);
                cell.column = column;
                cell.row = row;
                cell.rect = option.rect;
                cell.value = m_model->shownText(row, column);
                cell.index = m_model->index(row, column);
                if (m_cellPainter) {
                    m_cellPainter(cell);
                } else {
                    drawCellContent(cell);
                }
            }
        }
    }
}

// A scroll moves what is drawn and paints only the rows it brings in; the
// selected row's mark reaches beyond its row, into a row the scroll may have
// moved, and is drawn again whole.
void StepGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0) {
        updateRowMark(m_row);
    }
}

// Where the view would draw its grid lines, as one-pixel fills: Qt strokes them
// with a one-pixel pen, which costs as much per row as a cell's text. They are
// drawn over every cell in the region, as a full repaint leaves them.
void StepGrid::drawGridLines(QPainter& painter, const QRegion& region) const {
    const QHeaderView* columns = horizontalHeader();
    const QHeaderView* rows = verticalHeader();
    if (!showGrid() || columns->count() == 0 || rows->count() == 0) {
        return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor colour = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool leftTopLines =
        style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this);
    const bool rightToLeft = isRightToLeft();
    for (const QRect& rect : region) {
        const std::optional<VisualSpan> span = visualSpanOf(rect);
        if (!span) {
            continue;
        }
        const auto& [area, left, right, top, bottom] = *span;
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (!rows->isSectionHidden(row)) {
                const int y = rowViewportPosition(row) + rowHeight(row) - 1;
                painter.fillRect(QRect(area.left(), y, area.width(), 1), colour);
            }
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (!columns->isSectionHidden(column)) {
                const int x =
                    columnViewportPosition(column) + (rightToLeft ? 0 : columnWidth(column) - 1);
                painter.fillRect(QRect(x, area.top(), 1, area.height()), colour);
            }
        }
        // Some styles draw the outer lines where a hidden header would be.
        if (leftTopLines && columns->isHidden()) {
            const int row = rows->logicalIndex(top);
            if (!rows->isSectionHidden(row) && rowViewportPosition(row) == area.top()) {
                painter.fillRect(QRect(area.left(), area.top(), area.width(), 1), colour);
            }
        }
        if (leftTopLines && rows->isHidden()) {
            const int column = columns->logicalIndex(left);
            if (!columns->isSectionHidden(column)) {
                const int x =
                    columnViewportPosition(column) + (rightToLeft ? columnWidth(left) - 1 : 0);
                if (x == (rightToLeft ? area.right() : area.left())) {
                    painter.fillRect(QRect(x, area.top(), 1, area.height()), colour);
                }
            }
        }
    }
}

// Whether the row below, painted later in this same paint, covers all that
// the repainted region shows of this row: its reach fills the bottom of this row.
bool StepGrid::coveredByRowBelow(int row) const {
    if (m_painterReach == 0 || row + 1 >= rowCount()) {
        return false;
    }
    const int width = viewport()->width();
    const int top = rowViewportPosition(row);
    const int below = rowViewportPosition(row + 1);
    const QRect ownPart(0, top - m_painterReach, width, below - top);
    const QRect rowBelow(0, below, width, rowHeight(row + 1));
    return !m_paintRegion.intersects(ownPart) && m_paintRegion.intersects(rowBelow);
}

void StepGrid::drawCellContent(const GridCellPaint& cell) const {
    QStyleOptionViewItem option = *cell.option;
    option.rect = cell.rect;
    m_delegate->paintContent(cell.painter, option, cell.index);
}

void StepGrid::drawCellText(const GridCellPaint& cell) const {
    m_delegate->paintTextOver(cell.painter, *cell.option, cell.rect, cell.value);
}

void StepGrid::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && at.isValid()) {
        runGuarded([&] { selectCell(at.column(), at.row()); });
    }
    event->accept();
}

void StepGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void StepGrid::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void StepGrid::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void StepGrid::keyPressEvent(QKeyEvent* event) {
    const int n = rowCount();
    if (n == 0) {
        QTableView::keyPressEvent(event);
        return;
    }
    const int lastColumn = model::kVisibleColumns - 1;
    // The keys move from the selected row. A selection past the end (the last
    // rows were deleted) counts as the place just below the last row, so Up
    // reaches the new last row; with no row selected yet they start at the
    // first row, which Up and Down then select.
    const bool noRow = m_row < 0;
    int row = noRow ? 0 : std::min(m_row, n);
    int column = std::clamp(m_column, 0, lastColumn);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
        case Qt::Key_Up:
            row = noRow ? 0 : row - 1;
            break;
        case Qt::Key_Down:
            row = noRow ? 0 : row + 1;
            break;
        case Qt::Key_Left:
            column = std::max(column - 1, 0);
            break;
        case Qt::Key_Right:
            column = std::min(column + 1, lastColumn);
            break;
        case Qt::Key_PageUp:
            row -= visibleRowCount();
            break;
        case Qt::Key_PageDown:
            row += visibleRowCount();
            break;
        case Qt::Key_Home:
            (ctrl ? row : column) = 0;
            break;
        case Qt::Key_End:
            (ctrl ? row : column) = ctrl ? n - 1 : lastColumn;
            break;
        default:
            QTableView::keyPressEvent(event);
            return;
    }
    event->accept();
    selectFromUser(column, std::clamp(row, 0, n - 1));
}

void StepGrid::keyboardSearch(const QString&) {
    // Typing letters does not move the selection here.
}

}  // namespace toolkit
