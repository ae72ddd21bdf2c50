// What the window shows is what a fresh paint of it draws, part for part and
// pixel for pixel: during playback and after it, in an active and an inactive
// window, under a palette whose inactive colours differ, with the Fusion and
// the Windows styles, after wheel scrolls of the table, at the scale the test
// runs at (CTest runs it at 100, 125, 150 and 200 %). And what a screen reader
// is told of the value fields' characters is what a field drawn afresh tells.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPixmapCache>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWheelEvent>

#include "window_fixture.h"

namespace {

// Notes the widgets that receive a paint event.
class PaintWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted.insert(watched);
        }
        return QObject::eventFilter(watched, event);
    }
    QSet<QObject*> painted;
};

// A palette of the style whose inactive colours all differ from its active ones.
QPalette withInactiveColoursOfTheirOwn(QPalette palette) {
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        if (r == QPalette::NoRole) {
            continue;
        }
        const QColor active = palette.color(QPalette::Active, r);
        palette.setColor(QPalette::Inactive, r,
                         active.lightness() > 128 ? active.darker(115) : active.lighter(140));
    }
    return palette;
}

// Rows of varied levels; the last red level is a lone "7", narrower than all
// that came before it.
std::vector<WindowTest::Row> playedRows() {
    static std::vector<std::array<std::string, model::kStepColumns>> texts;
    texts.clear();
    for (int i = 0; i < 40; ++i) {
        texts.push_back({std::to_string(20 + 10 * (i % 3)), i == 39 ? "7" : std::to_string(255 - i),
                         "SMOOTH", std::to_string((i * 37) % 256), "EDGE",
                         std::to_string((i * 91) % 256), "SMOOTH", std::to_string(2700 + 100 * i),
                         "EDGE", std::to_string(i * 2 % 101), ""});
    }
    std::vector<WindowTest::Row> rows;
    for (const auto& row : texts) {
        WindowTest::Row cells{};
        for (int c = 0; c < model::kStepColumns; ++c) {
            cells[c] = row[c].c_str();
        }
        rows.push_back(cells);
    }
    return rows;
}

class WindowDrawingTest : public WindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        m_styleName = QApplication::style()->name();
        m_palette = QApplication::palette();
        m_flashTime = QApplication::cursorFlashTime();
        // A steady cursor: the window and its fresh paint show the same.
        QApplication::setCursorFlashTime(0);
        QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(GetParam())));
        QApplication::setPalette(
            withInactiveColoursOfTheirOwn(QApplication::style()->standardPalette()));
        window = std::make_unique<TRGB>(prompts, clock);
        other.resize(100, 60);
        other.move(2000, 2000);
        showWindow();
        activate(true);
    }

    void TearDown() override {
        window.reset();
        other.hide();
        QApplication::setStyle(QStyleFactory::create(m_styleName));
        QApplication::setPalette(m_palette);
        QApplication::setCursorFlashTime(m_flashTime);
    }

    void activate(bool active) {
        QWidget* target = active ? static_cast<QWidget*>(&w()) : &other;
        target->show();
        target->activateWindow();
        QApplication::setActiveWindow(target);
        ASSERT_TRUE(QTest::qWaitForWindowActive(target));
        ASSERT_EQ(w().isActiveWindow(), active);
        settle();
    }

    // Lets the window paint what is due, a frame later at the latest.
    void settle() {
        passes();
        clock.advance(20);
        passes();
    }

    // What is posted while posted events are delivered waits for the event loop's next
    // pass, and on Windows so do Qt's zero-time timers (a view's delayed layout): a change
    // takes some passes to reach the window, which a running loop makes at once.
    static void passes() {
        for (int pass = 0; pass < 4; ++pass) {
            QApplication::processEvents();
        }
    }

    // Every part of the window as shown against the whole window painted
    // afresh; the parts that differ, with their count of differing pixels.
    // Then each part against its twin, unless a field is being edited: hiding
    // it for its twin would end the edit.
    // With `within`, only the parts inside it are compared.
    void expectShownAsDrawnAfresh(bool againstTwins = true, const QWidget* within = nullptr) {
        settle();
        // What the window holds for the screen, in device pixels, and the
        // same after the whole window is painted afresh.
        QPaintDevice* store = w().backingStore()->paintDevice();
        ASSERT_EQ(store->devType(), QInternal::Image);
        // A copy: the window paints into its store in place.
        const QImage shown =
            static_cast<QImage*>(store)->convertToFormat(QImage::Format_RGB32).copy();
        // Afresh: every part painted again, into an image of the window's
        // size, with no picture kept of any state drawn before. (A repaint of
        // the window itself paints into its store only the parts Qt finds
        // dirty.) Every part that shows must have painted.
        QPixmapCache::clear();
        PaintWatcher watcher;
        const QList<QWidget*> parts = w().findChildren<QWidget*>();
        for (QWidget* part : parts) {
            part->installEventFilter(&watcher);
        }
        const QImage fresh = w().grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (QWidget* part : parts) {
            part->removeEventFilter(&watcher);
            if (part->isVisible() && !part->visibleRegion().isEmpty()) {
                EXPECT_TRUE(watcher.painted.contains(part))
                    << part->objectName().toStdString() << " (" << part->metaObject()->className()
                    << ") was not painted afresh";
            }
        }
        settle();
        ASSERT_EQ(shown.size(), fresh.size());
        const qreal scale = w().devicePixelRatioF();
        std::string wrong;
        int knownRows = 0;
        for (QWidget* part : w().findChildren<QWidget*>()) {
            if (!part->isVisible() || part->findChildren<QWidget*>().size() > 0) {
                continue;  // its own parts are compared
            }
            if (within != nullptr && !within->isAncestorOf(part)) {
                continue;
            }
            const QRect at(part->mapTo(&w(), QPoint(0, 0)), part->size());
            const QRect pixels =
                QRect(QPointF(at.topLeft() * scale).toPoint(),
                      QPointF((at.bottomRight() + QPoint(1, 1)) * scale).toPoint() - QPoint(1, 1)) &
                fresh.rect();
            int differing = 0;
            int differingRows = 0;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                int inRow = 0;
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    inRow += shown.pixel(x, y) != fresh.pixel(x, y);
                }
                differing += inRow;
                differingRows += inRow > 0;
            }
            // Known: at 125 % the Windows style's scroll bar repaints the
            // logical rectangles it finds dirty, which at a fraction of a
            // device pixel leave a device row unpainted: at its lower
            // button's top edge, and at either edge of the handle's old
            // place once playback moves it. Whether the handle's row stays
            // depends on memory Qt's pattern brush leaves uninitialised
            // (valgrind), so it comes and goes with the heap. Qt's own table
            // view does the same once rows make its scroll bar appear (40
            // pixels in a window of plain Qt widgets). Up to three such rows
            // are let pass; they must not grow.
            const bool knownRow = scale != std::floor(scale) &&
                                  qobject_cast<QScrollBar*>(part) != nullptr &&
                                  QApplication::style()->name().compare(QStringLiteral("windows"),
                                                                        Qt::CaseInsensitive) == 0 &&
                                  differingRows <= 3 && differing <= 3 * pixels.width();
            if (differing > 0 && !knownRow) {
                wrong += " " + part->objectName().toStdString() + "(" +
                         part->metaObject()->className() + "): " + std::to_string(differing);
            } else if (knownRow) {
                knownRows += differing;
            }
        }
        EXPECT_TRUE(wrong.empty()) << "parts unlike a fresh paint:" << wrong;
        EXPECT_TRUE(knownRows > 0 || within != nullptr || shown == fresh);
        if (againstTwins) {
            expectPartsAsTheirTwinsDraw();
        }
    }

    // The window's pixels where the part lies, in device pixels.
    QImage shownAt(const QWidget* part) {
        const qreal scale = w().devicePixelRatioF();
        const QRect at(part->mapTo(&w(), QPoint(0, 0)), part->size());
        const QRect pixels(
            QPointF(at.topLeft() * scale).toPoint(),
            QPointF((at.bottomRight() + QPoint(1, 1)) * scale).toPoint() - QPoint(1, 1));
        QPaintDevice* store = w().backingStore()->paintDevice();
        return static_cast<QImage*>(store)->copy(pixels).convertToFormat(QImage::Format_RGB32);
    }

    // Each part that could hold on to what it drew before against a twin made
    // afresh in its place, of its state, that draws it for the first time.
    void expectPartsAsTheirTwinsDraw() {
        settle();
        std::vector<std::pair<QWidget*, QWidget*>> twins;
        for (toolkit::ValueField* field : w().findChildren<toolkit::ValueField*>()) {
            auto* twin = new toolkit::ValueField(field->parentWidget());
            twin->setFont(field->font());
            twin->setAlignment(field->alignment());
            twin->setFrame(field->hasFrame());
            twin->setReadOnly(field->isReadOnly());
            twin->setFocusPolicy(Qt::NoFocus);
            if (field->backdrop().isValid()) {
                twin->setBackdrop([field] { return field->backdrop(); });
            }
            twin->setValueText(field->text());
            twins.emplace_back(field, twin);
        }
        auto* status = static_cast<QLabel*>(w().StatusLabel);
        auto* statusTwin = new QLabel(status->text(), status->parentWidget());
        statusTwin->setFont(status->font());
        statusTwin->setAlignment(status->alignment());
        statusTwin->setBackgroundRole(status->backgroundRole());
        statusTwin->setAutoFillBackground(status->autoFillBackground());
        twins.emplace_back(status, statusTwin);

        std::vector<QImage> shown;
        for (auto& [part, twin] : twins) {
            shown.push_back(shownAt(part));
        }
        // In the part's place among what overlaps it, the part itself hidden.
        for (auto& [part, twin] : twins) {
            twin->setGeometry(part->geometry());
            twin->stackUnder(part);
            twin->show();
            part->hide();
        }
        // The twins draw for the first time, with no picture kept from before.
        QPixmapCache::clear();
        settle();
        std::string wrong;
        for (size_t i = 0; i < twins.size(); ++i) {
            const QImage fresh = shownAt(twins[i].second);
            int differing = 0;
            for (int y = 0; y < fresh.height(); ++y) {
                for (int x = 0; x < fresh.width(); ++x) {
                    differing += fresh.pixel(x, y) != shown[i].pixel(x, y);
                }
            }
            if (differing > 0) {
                wrong += " " + twins[i].first->objectName().toStdString() + "(" +
                         twins[i].first->metaObject()->className() +
                         "): " + std::to_string(differing);
            }
        }
        EXPECT_TRUE(wrong.empty()) << "parts unlike their twins:" << wrong;
        for (auto& [part, twin] : twins) {
            delete twin;
            part->show();
        }
        settle();
    }

    void wheel(int notches) {
        QWidget* viewport = w().StringGrid1->viewport();
        const QPointF at = QRectF(viewport->rect()).center();
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        settle();
    }

    QWidget other;

private:
    QString m_styleName;
    QPalette m_palette;
    int m_flashTime = 0;
};

INSTANTIATE_TEST_SUITE_P(Styles, WindowDrawingTest, ::testing::Values("Fusion", "Windows"));

TEST_P(WindowDrawingTest, TheWindowShowsWhatAFreshPaintDraws) {
    setRows(playedRows());
    {
        SCOPED_TRACE("before playback");
        expectShownAsDrawnAfresh();
    }
    QTest::mouseClick(w().PlayImg1, Qt::LeftButton);
    for (int step = 0; step < 12; ++step) {
        clock.advance(step % 3 == 0 ? 3 : 27);
        QApplication::processEvents();
    }
    {
        SCOPED_TRACE("during playback, active");
        expectShownAsDrawnAfresh();
    }
    activate(false);
    {
        SCOPED_TRACE("during playback, inactive");
        expectShownAsDrawnAfresh();
    }
    for (int step = 0; step < 60 && w().PlayTimer.isEnabled(); ++step) {
        clock.advance(20);
        QApplication::processEvents();
    }
    ASSERT_FALSE(w().PlayTimer.isEnabled());
    {
        SCOPED_TRACE("after playback, inactive");
        expectShownAsDrawnAfresh();
    }
    activate(true);
    {
        SCOPED_TRACE("after playback, active");
        expectShownAsDrawnAfresh();
    }
    activate(false);
    {
        SCOPED_TRACE("after playback, inactive again");
        expectShownAsDrawnAfresh();
    }
    activate(true);
    w().StringGrid1->setTopRow(0);
    w().StringGrid1->selectRow(6);
    settle();
    for (const int notches : {-1, -1, 1, -2, 2}) {
        SCOPED_TRACE(testing::Message() << "after a wheel scroll of " << notches);
        wheel(notches);
        expectShownAsDrawnAfresh();
    }
}

// Fields of one size, each a pixel further across and down than the one
// before, so that at 125 % and 150 % they begin at different fractions of a
// device pixel; given new texts; then one of them edited, left again, and the
// window inactive.
TEST_P(WindowDrawingTest, FieldFramesAtEveryFractionOfAPixelAndWhileEdited) {
    // On a pad of their own, so that nothing else shows at their corners; the
    // pad lies over the logo, whose edge beside it is not compared.
    auto* panel = new QWidget(&w());
    panel->setAutoFillBackground(true);
    panel->setGeometry(0, 0, 190, 40);
    panel->show();
    std::vector<toolkit::ValueField*> fields;
    for (int i = 0; i < 4; ++i) {
        auto* field = new toolkit::ValueField(panel);
        field->setFont(w().WhiteLabel->font());
        field->setAlignment(Qt::AlignCenter);
        field->setBackdrop([panel] { return panel->palette().color(panel->backgroundRole()); });
        field->setGeometry(4 + 43 * i, 4 + i, 42, 26);
        field->setValueText(QString::number(100 + i));
        field->show();
        fields.push_back(field);
    }
    {
        SCOPED_TRACE("side by side");
        expectShownAsDrawnAfresh(true, panel);
    }
    // New texts of other widths, which repaint the text areas alone.
    for (int i = 0; i < 4; ++i) {
        fields[i]->setValueText(QString::number(i % 2 == 0 ? 7 + i : 47 + i));
    }
    {
        SCOPED_TRACE("new texts");
        expectShownAsDrawnAfresh(true, panel);
    }
    // Each as a plain line edit draws itself in its place, with nothing kept.
    std::vector<QImage> shown;
    for (toolkit::ValueField* field : fields) {
        shown.push_back(shownAt(field));
    }
    std::vector<QLineEdit*> plain;
    for (toolkit::ValueField* field : fields) {
        auto* line = new QLineEdit(field->text(), panel);
        line->setFont(field->font());
        line->setAlignment(field->alignment());
        line->setFocusPolicy(Qt::NoFocus);
        line->setGeometry(field->geometry());
        line->show();
        field->hide();
        plain.push_back(line);
    }
    QPixmapCache::clear();
    settle();
    for (size_t i = 0; i < fields.size(); ++i) {
        const QImage drawn = shownAt(plain[i]);
        EXPECT_TRUE(drawn == shown[i]) << "field " << i;
        delete plain[i];
        fields[i]->show();
    }
    fields[1]->setFocus();
    QTest::keyClick(fields[1], Qt::Key_End);
    QTest::keyClick(fields[1], Qt::Key_7);
    {
        SCOPED_TRACE("one edited");
        expectShownAsDrawnAfresh(false, panel);
    }
    fields[2]->setFocus();
    {
        SCOPED_TRACE("another edited");
        expectShownAsDrawnAfresh(false, panel);
    }
    EXPECT_EQ(fields[1]->text(), "487");
    ASSERT_TRUE(fields[2]->hasFocus());
    fields[2]->clearFocus();
    activate(false);
    {
        SCOPED_TRACE("inactive");
        expectShownAsDrawnAfresh(true, panel);
    }
}

// Each value field tells a screen reader where its characters lie, and which
// character lies at a point, as a field of the same text drawn afresh does.
TEST_P(WindowDrawingTest, FieldsTellAScreenReaderTheirCharactersAsDrawn) {
    setRows(playedRows());
    // Played twice: the second time every text comes back but for the red
    // level before the last, three digits wide, not shown before.
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            w().StringGrid1->setCell(model::ColRed, 38, QStringLiteral("188"));
        }
        QTest::mouseClick(w().PlayImg1, Qt::LeftButton);
        for (int step = 0; step < 80 && w().PlayTimer.isEnabled(); ++step) {
            clock.advance(20);
            QApplication::processEvents();
        }
        ASSERT_FALSE(w().PlayTimer.isEnabled());
    }
    ASSERT_EQ(w().RedLabel->text(), "7");
    settle();
    for (toolkit::ValueField* field : w().findChildren<toolkit::ValueField*>()) {
        SCOPED_TRACE(field->objectName().toStdString());
        auto* fresh = new toolkit::ValueField(field->parentWidget());
        fresh->setFont(field->font());
        fresh->setAlignment(field->alignment());
        fresh->setFrame(field->hasFrame());
        fresh->setReadOnly(field->isReadOnly());
        fresh->setGeometry(field->geometry());
        fresh->setValueText(field->text());
        fresh->show();
        fresh->grab();
        QAccessibleInterface* shownFace = QAccessible::queryAccessibleInterface(field);
        QAccessibleInterface* freshFace = QAccessible::queryAccessibleInterface(fresh);
        ASSERT_TRUE(shownFace && shownFace->textInterface());
        ASSERT_TRUE(freshFace && freshFace->textInterface());
        QAccessibleTextInterface* shownText = shownFace->textInterface();
        QAccessibleTextInterface* freshText = freshFace->textInterface();
        ASSERT_EQ(shownText->characterCount(), freshText->characterCount());
        const QPoint origin = field->mapToGlobal(QPoint(0, 0));
        ASSERT_EQ(fresh->mapToGlobal(QPoint(0, 0)), origin);
        for (int i = 0; i < shownText->characterCount(); ++i) {
            EXPECT_EQ(shownText->characterRect(i), freshText->characterRect(i))
                << "character " << i;
        }
        for (int x = 0; x < field->width(); ++x) {
            const QPoint point = origin + QPoint(x, field->height() / 2);
            EXPECT_EQ(shownText->offsetAtPoint(point), freshText->offsetAtPoint(point))
                << "x " << x;
        }
        delete fresh;
    }
}

}  // namespace
