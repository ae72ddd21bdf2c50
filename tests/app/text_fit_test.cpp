// Every text of the main window and the picker is shown whole: captions, button
// and radio texts, field texts, the table's two-line headers and the cell texts
// the program itself writes. Each text is measured with the font and the paint
// device it is drawn with and must fit the box the style draws it into. CTest
// runs this suite a second time with QT_SCALE_FACTOR=2.

#include <algorithm>
#include <vector>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>

#include "ImgForm_U.h"
#include "window_fixture.h"

namespace {

// One text as it is drawn: its font, the device it is drawn on and the box the
// drawing is clipped to, in the widget's own coordinates.
struct ShownText {
    QString where;
    QString text;
    QFont font;
    const QWidget* device;
    QRectF box;
    qreal extraWidth = 0;  // room the control keeps beside the text itself
};

// The width a line takes on screen: its advance, or its ink where that reaches
// further out (a glyph may overhang its advance).
qreal drawnWidth(const QFontMetricsF& metrics, const QString& line) {
    const QRectF ink = metrics.tightBoundingRect(line);
    return std::max(metrics.horizontalAdvance(line), ink.right()) - std::min<qreal>(0, ink.left());
}

// The control's name, or the nearest named control that holds it.
QString describe(const QWidget* widget) {
    QString name = widget->objectName();
    for (const QWidget* up = widget->parentWidget(); name.isEmpty() && up;
         up = up->parentWidget()) {
        if (!up->objectName().isEmpty()) {
            name = QStringLiteral("in ") + up->objectName();
        }
    }
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + name;
}

// QLineEdit keeps 2 units between its contents rectangle and the text, and one
// more for the cursor behind the last character.
constexpr int kLineEditMargin = 2;
constexpr int kLineEditCursor = 1;
// The style puts 4 units between a button's icon and its text.
constexpr int kIconSpacing = 4;
// The cell painter fills each cell 3 units beyond its rectangle, so the next
// cell's fill covers the last 3 units left of that cell's start.
constexpr int kCellFillOverlap = 3;

class TextCollector {
public:
    std::vector<ShownText> texts;

    void addControls(const QWidget* root) {
        for (const QWidget* widget : root->findChildren<const QWidget*>()) {
            if (!widget->isVisibleTo(root)) {
                continue;
            }
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                addLabel(label);
            } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
                addPushButton(button);
            } else if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
                addRadio(radio);
            } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
                addLineEdit(edit);
            }
        }
    }

    void addLabel(const QLabel* label) {
        if (label->text().isEmpty()) {
            return;
        }
        const int m = label->margin();
        add(label, label->text(), label->contentsRect().adjusted(m, m, -m, -m));
    }

    void addPushButton(const QPushButton* button) {
        if (button->text().isEmpty()) {
            return;
        }
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        if (button->autoDefault()) {
            option.features |= QStyleOptionButton::AutoDefaultButton;
        }
        if (button->isFlat()) {
            option.features |= QStyleOptionButton::Flat;
        }
        QRect box = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (!button->icon().isNull()) {
            box.setLeft(box.left() + button->iconSize().width() + kIconSpacing);
        }
        add(button, button->text(), box);
    }

    void addRadio(const QRadioButton* radio) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        add(radio, radio->text(),
            radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio));
    }

    // The text, or the grey prompt an empty field shows instead.
    void addLineEdit(const QLineEdit* edit) {
        const QString shown = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        if (shown.isEmpty()) {
            return;
        }
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->contentsRect();
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(
                                                  QStyle::PM_DefaultFrameWidth, &option, edit)
                                            : 0;
        option.state |= QStyle::State_Sunken;
        QRect box = edit->style()
                        ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                        .marginsRemoved(edit->textMargins());
        box.adjust(kLineEditMargin, 0, -kLineEditMargin, 0);
        add(edit, shown, box, kLineEditCursor);
    }

    // Each line of each visible column header within the header's label room.
    void addHeaders(const toolkit::StepGrid* grid) {
        const QHeaderView* header = grid->horizontalHeader();
        for (int column = 0; column < model::kVisibleColumns; ++column) {
            QStyleOptionHeader option;
            option.initFrom(header);
            option.rect = QRect(header->sectionViewportPosition(column), 0,
                                header->sectionSize(column), header->height());
            option.section = column;
            option.text = grid->model()->headerData(column, Qt::Horizontal).toString();
            option.textAlignment = Qt::AlignCenter;
            const QRect box =
                header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
            for (const QString& line : option.text.split(QLatin1Char('\n'))) {
                texts.push_back({QStringLiteral("header of column %1").arg(column), line,
                                 header->font(), header, box});
            }
        }
    }

    // Every cell of the first rows, within the delegate's text room and left of
    // where the next cell's fill begins.
    void addCells(const toolkit::StepGrid* grid, int rows) {
        const int margin =
            grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < model::kVisibleColumns; ++column) {
                const QModelIndex index = grid->model()->index(row, column);
                const QRect cell = grid->visualRect(index);
                QRect box = cell.adjusted(margin, 0, -margin, 0);
                const int nextFill = cell.left() + grid->columnWidth(column) - kCellFillOverlap;
                box.setRight(std::min(box.right(), nextFill - 1));
                texts.push_back({QStringLiteral("cell %1, %2").arg(column).arg(row),
                                 index.data().toString(), grid->font(), grid->viewport(), box});
            }
        }
    }

private:
    void add(const QWidget* widget, const QString& text, const QRectF& box, qreal extra = 0) {
        texts.push_back({describe(widget), text, widget->font(), widget, box, extra});
    }
};

class TextFitTest : public WindowTest {
protected:
    void SetUp() override {
        showWindow();
        picker = std::make_unique<TImgForm>(w(), prompts);
        picker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    }

    void TearDown() override { picker.reset(); }

    // Checks every collected text and prints what was measured for each.
    static void expectAllFit(const std::vector<ShownText>& texts) {
        ASSERT_FALSE(texts.empty());
        for (const ShownText& shown : texts) {
            SCOPED_TRACE(QStringLiteral("%1: \"%2\" in %3 %4 px")
                             .arg(shown.where, shown.text, QFontInfo(shown.font).family())
                             .arg(QFontInfo(shown.font).pixelSize())
                             .toStdString());
            const QFontMetricsF metrics(shown.font, shown.device);
            const qreal width = drawnWidth(metrics, shown.text) + shown.extraWidth;
            EXPECT_LE(width, shown.box.width());
            EXPECT_LE(metrics.tightBoundingRect(shown.text).height(), shown.box.height());
        }
    }

    std::unique_ptr<TImgForm> picker;
};

}  // namespace

TEST_F(TextFitTest, RunsAtTheScaleAsked) {
    const qreal asked = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                            ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                            : 1.0;
    EXPECT_EQ(w().devicePixelRatioF(), asked);
    EXPECT_EQ(picker->devicePixelRatioF(), asked);
}

TEST_F(TextFitTest, EveryTextAtStartFits) {
    TextCollector collector;
    collector.addControls(&w());
    collector.addControls(picker.get());
    collector.addHeaders(w().StringGrid1);
    expectAllFit(collector.texts);
}

// The widest texts the program writes into the fields and spin boxes.
TEST_F(TextFitTest, WidestFieldValuesFit) {
    w().DurationEdit->setValueText(QStringLiteral("99999"));
    for (toolkit::ValueField* level : {w().RedLabel, w().GreenLabel, w().BlueLabel}) {
        level->setValueText(QStringLiteral("255"));
    }
    w().WhiteLabel->setValueText(QStringLiteral("6500"));
    w().WhitePercentLabel->setValueText(QStringLiteral("100"));
    EXPECT_EQ(w().RGBPercentLabel->text(), "0");
    w().WhitePercentLabel->setValueText(QStringLiteral("0"));
    EXPECT_EQ(w().RGBPercentLabel->text(), "100");
    w().NameOfEffectEdit->setText(QStringLiteral("Sunrise"));
    w().SlotSpin->setValue(w().SlotSpin->maximum());
    w().RepeatSpin->setValue(w().RepeatSpin->maximum());
    QCoreApplication::processEvents();
    TextCollector collector;
    collector.addControls(w().MainPanel);
    collector.addControls(w().Panel2);
    expectAllFit(collector.texts);
}

// Rows as the program stores them, with the widest texts each column takes.
TEST_F(TextFitTest, CellsTheProgramWritesFit) {
    setRows({
        {"99999", "255", "SMOOTH", "255", "SMOOTH", "255", "SMOOTH", "6500", "SMOOTH", "100"},
        {"88888", "0", "EDGE", "128", "EDGE", "0", "EDGE", "2700", "EDGE", "0"},
    });
    w().StringGrid1->selectRow(0);
    QCoreApplication::processEvents();
    TextCollector collector;
    collector.addCells(w().StringGrid1, 2);
    expectAllFit(collector.texts);
}
