#pragma once

#include <optional>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include <QColor>
#include <QRegion>
#include <QStyleOptionViewItem>
#include <QTableView>

#include "model/step_record.h"
#include "toolkit/step_grid_model.h"

namespace toolkit {

// One cell as the grid hands it to its painter.
struct GridCellPaint {
    QPainter* painter = nullptr;
    int column = -1;
    int row = -1;
    QRect rect;
    QString value;
    const QStyleOptionViewItem* option = nullptr;  // the view's, for this cell
    QModelIndex index;
};

// The step table: a grid of text cells with a selected cell of its own.
//
// What the windows rely on:
// 1. reading a cell outside the table gives the empty text;
// 2. writing a cell of a row (column) outside the table raises
//    "Row index, %d, out of bounds" ("Column index, %d, out of bounds");
// 3. changing the row count never moves the selected cell, which starts at
//    (-1, -1) and may lie beyond the last row;
// 4. removed rows lose their cells; added rows start empty;
// 5. selecting a different cell runs the selection reaction before the call
//    returns, selecting the same cell runs nothing; the user's clicks and keys
//    select through the same path, guarded;
// 6. the table scrolls a given row to the top and tells its bottom row;
// 7. writing a cell runs no reaction.
//
// Qt's own current index and selection are not used: the selected cell lives
// here, and the painter marks its row.
class StepGrid : public QTableView {
    Q_OBJECT

public:
    explicit StepGrid(QWidget* parent = nullptr);

    int rowCount() const { return m_model->rowCount(); }
    void setRowCount(int count);
    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);
    const model::StepList& rows() const { return m_model->rows(); }
    quint64 revision() const { return m_model->revision(); }
    void replaceRows(model::StepList rows);
    // Whole-row operations for rows inside the table; they move rows, not texts,
    // and raise the row-range error for a row outside.
    void insertRow(int at, model::StepRecord row);
    void removeRow(int at);
    void swapRows(int a, int b);
    void replaceRow(int at, model::StepRecord row);
    // Raises the row-range error unless the row is inside the table.
    void requireRow(int row) const;

    int selectedColumn() const { return m_column; }
    int selectedRow() const { return m_row; }
    void selectCell(int column, int row);
    // A selection by the program: keeps the selected column.
    void selectRow(int row) { selectCell(m_column, row); }
    void setSelectionReaction(std::function<void()> reaction) {
        m_selectionReaction = std::move(reaction);
    }
    // Runs what is bound to the selection change, as a plain call.
    void runSelectionReaction() const {
        if (m_selectionReaction) {
            m_selectionReaction();
        }
    }

    QString columnHeader(int column) const { return m_model->header(column); }
    void setColumnHeader(int column, const QString& text) { m_model->setHeader(column, text); }

    // Shows the row as the top row, as far as the rows below it allow.
    void setTopRow(int row);
    int topRow() const;
    // The last row shown, even partly; -1 for an empty table.
    int bottomRow() const;

    // Paints every cell; without a painter the content is drawn the standard way.
    void setCellPainter(std::function<void(const GridCellPaint&)> painter) {
        m_cellPainter = std::move(painter);
    }
    // How far the painter fills beyond a cell's rectangle, in pixels, opaque
    // (as the selected row's mark does): a selection change repaints that much
    // around the rows whose mark moved, and a row that the row below covers
    // within the repainted region is not painted.
    void setPainterReach(int pixels) { m_painterReach = std::max(pixels, 0); }
    // The standard drawing of a cell's content (its text, centred) in its rectangle.
    void drawCellContent(const GridCellPaint& cell) const;
    // The cell's text alone, for a painter that fills the cell itself: elided
    // and centred as the standard drawing places it, in the style's colour.
    void drawCellText(const GridCellPaint& cell) const;

    StepGridModel* gridModel() const { return m_model; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    void skipTextShaping();
    struct VisualSpan {
        QRect area;
        int left, right, top, bottom;
    };
    std::optional<VisualSpan> visualSpanOf(QRect area) const;
    void paintCells(QPainter& painter, const QRegion& region);
    void drawGridLines(QPainter& painter, const QRegion& region) const;
    bool coveredByRowBelow(int row) const;
    void selectFromUser(int column, int row);
    // Where a row's mark shows, in the viewport; empty outside the table.
    QRect rowMarkBand(int row) const;
    void updateBand(const QRect& band);
    void updateRowMark(int row);
    int visibleRowCount() const;

    StepGridModel* m_model;
    class CellDelegate* m_delegate;
    int m_column = -1;
    int m_row = -1;
    std::function<void()> m_selectionReaction;
    std::function<void(const GridCellPaint&)> m_cellPainter;
    int m_painterReach = 0;
    QRegion m_paintRegion;      // while a paint runs
    std::vector<bool> m_drawn;  // the cells a paint has drawn, by visual row and column
};

}  // namespace toolkit
