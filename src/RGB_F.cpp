/*
 * Builds the main window of an editor for light effects made of timed steps, and answers its
 * simplest events. The anonymous helpers each make one kind of control, owned by its Qt parent,
 * and the build methods store the results in the window's public members. The constructor fixes
 * the order: controls first, then focus order, names, layout and handlers, then the starting
 * state, and the pictures last. Those later stages go straight through the member pointers, which
 * hold nothing usable until the build methods have run. Afterwards the window reacts to resizing,
 * to its timers and to the reactions set on its controls.
 */
#include "RGB_F.h"

#include <algorithm>
#include <iterator>

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Artwork.h"
#include "model/header_fields.h"
#include "model/step_record.h"
#include "toolkit/frame_pacer.h"
#include "toolkit/static_text_label.h"

// These zeros last only until a window is built: FormCreate sets all three to 255. The values
// belong to the process and not to a window, so building another TRGB sets them back to white for
// everyone.
int PickedRed = 0;
int PickedGreen = 0;
int PickedBlue = 0;

namespace {

using toolkit::RadioPair;
using toolkit::ValueField;

const QString kDigits = QStringLiteral("0123456789");
// The top byte is the alpha. fromRgba takes it as given, so each colour needs the leading FF to be
// opaque; with 00 there it would not show at all.
const QColor kSilver = QColor::fromRgba(0xFFC0C0C0);
const QColor kSlateGrey = QColor::fromRgba(0xFF708090);
const QColor kChannelGrey = QColor::fromRgba(0xFF808080);

QFont textFont(int pixelSize, bool bold = false) {
    return toolkit::layoutFont(pixelSize, bold);
}

// Captions set in Arial: the layout font has Arial's widths.
QFont arial(int pixelSize, bool bold = false) {
    return toolkit::layoutFont(pixelSize, bold);
}

// Puts a widget at its place within its parent.
template <typename W>
W* place(W* widget, int x, int y, int width, int height) {
    widget->setGeometry(x, y, width, height);
    // Handing back the caller's own widget type lets one expression make a control, place it and
    // store it in a typed member.
    return widget;
}

// A label whose font is taller than its box grows around the same middle line,
// so that its text is not cut off.
QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, int width, int height,
                  const QFont& font, const QColor& colour = QColor(),
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new toolkit::StaticTextLabel(parent);
    label->setText(text);
    label->setFont(font);
    label->setAlignment(alignment);
    // A default-made QColor is invalid, which here means that the label keeps the text colour it
    // inherits.
    if (colour.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    // The font's full line height decides, whatever the text is. A line height of 27 in a box 17
    // high at y 10 gives y 10 - (27 - 17) / 2 = 5 and height 27, so the middle stays at about 18.
    // A box that is already high enough is left alone.
    const int needed = QFontMetrics(font).height();
    if (needed > height) {
        y -= (needed - height) / 2;
        height = needed;
    }
    return place(label, x, y, width, height);
}

toolkit::Button* makeButton(QWidget* parent, const QString& text, int x, int y, int width,
                            int height) {
    auto* button = new toolkit::Button(text, parent);
    // Buttons are no tab stops; a click still takes the focus, so that a value
    // being typed is committed before the command runs.
    button->setFocusPolicy(Qt::ClickFocus);
    button->setAutoDefault(false);
    return place(button, x, y, width, height);
}

// A stepper is 14 high, so an up and a down button placed 14 apart stand 28 high together, the
// height of the duration, white and percent fields beside them.
toolkit::Button* makeStepper(QWidget* parent, bool up, int x, int y) {
    toolkit::Button* button =
        makeButton(parent, up ? QStringLiteral("▲") : QStringLiteral("▼"), x, y, 19, 14);
    // One symbol, which the text shaper has nothing to kern or join in: the
    // twelve steppers draw faster without it.
    QFont font = textFont(8);
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    // The button takes a copy of the font, so the style strategy has to be set before this call;
    // changing the local font afterwards would have no effect.
    button->setFont(font);
    // Held down, a stepper goes on stepping as spin buttons do: each repeat is a click.
    button->setAutoRepeat(true);
    // This is a copy of the button's palette. The new colour takes effect only when setPalette
    // hands the copy back, and the other roles keep their colours.
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, kSlateGrey);
    button->setPalette(palette);
    return button;
}

// Its icon comes with the window's other pictures.
toolkit::Button* makeCommand(QWidget* parent, const QString& text, int x, int width) {
    // All commands share one row. At y 205 and 29 high they end at 234, which leaves 6 units above
    // and below within the strip from 199 to 240 that buildCommandStrip frames.
    toolkit::Button* button = makeButton(parent, text, x, 205, width, 29);
    button->setIconSize(QSize(16, 16));
    return button;
}

QRadioButton* makeRadio(QWidget* parent, const QString& text, int x, int y, int width, int height) {
    auto* radio = new QRadioButton(text, parent);
    // As with the buttons, Tab skips the radio buttons, while a click on one takes the focus from
    // a field that is being typed in.
    radio->setFocusPolicy(Qt::ClickFocus);
    return place(radio, x, y, width, height);
}

QRadioButton* makeChannelRadio(QWidget* parent, const QString& text, int x, int y) {
    QRadioButton* radio = makeRadio(parent, text, x, y, 67, 19);
    radio->setFont(textFont(11));
    QPalette palette = radio->palette();
    palette.setColor(QPalette::WindowText, kChannelGrey);
    radio->setPalette(palette);
    return radio;
}

ValueField* makeValueField(QWidget* parent, const QString& text, int lengthLimit, int pixelSize,
                           int x, int y, int width, int height) {
    auto* field = new ValueField(parent);
    field->setAllowedCharacters(kDigits, textFont(pixelSize));
    // The limit counts characters and not value: three digits still allow 999, so a bound such as
    // 255 or 100 has to be kept by the handlers.
    field->setLengthLimit(lengthLimit);
    field->setAlignment(Qt::AlignCenter);
    field->setText(text);
    return place(field, x, y, width, height);
}

QFrame* makePanel(QWidget* parent, int x, int y, int width, int height) {
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    // Without a fill of its own the panel would let the white of Rectangle1, which lies behind it,
    // show through.
    panel->setAutoFillBackground(true);
    return place(panel, x, y, width, height);
}

// Its picture comes with the window's other pictures.
toolkit::PictureBox* makePicture(QWidget* parent, int x, int y, int width, int height) {
    return place(new toolkit::PictureBox(parent), x, y, width, height);
}

toolkit::FilledRect* makeRect(QWidget* parent, const QColor& fill, const QColor& border, int x,
                              int y, int width, int height) {
    auto* rect = new toolkit::FilledRect(parent);
    rect->setFill(fill);
    rect->setBorder(border);
    return place(rect, x, y, width, height);
}

}  // namespace

// InfoTimer gets the life of a status message as its interval, and PlayTimer starts at one second
// with Qt's precise timing, since coarse timers may be several percent off. The rest of the body
// is a fixed sequence in which each stage relies on the ones before it.
TRGB::TRGB(toolkit::Prompts& prompts, toolkit::TickSourceFactory& ticks, QWidget* parent)
    : QWidget(parent),
      InfoTimer(ticks, kStatusMessageMs),
      PlayTimer(ticks, 1000, Qt::PreciseTimer),
      m_prompts(prompts) {
    setObjectName(QStringLiteral("RGB"));
    setWindowTitle(QStringLiteral("Brevanto"));
    // Every control without a font of its own inherits this one.
    setFont(toolkit::layoutFont(toolkit::kDefaultTextSize));
    // The system menu and the close button only; the border still resizes.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The window is still hidden, so Qt holds the resize event back until it is about to be shown.
    // This matters because resizeEvent lays out controls that do not exist yet, and it is why
    // layoutToWidth is called by hand further down.
    resize(kClientWidth, kClientHeight);
    // The minimum height is 380 + 22 + 60 = 462, which keeps 60 units for the step table. The
    // minimum width is far below the 754 of the upper area, whose panels do not move and are
    // simply cut off at the right.
    setMinimumSize(240, kUpperHeight + kStatusHeight + 60);

    // The pictures are made while the controls are being built; the future is collected at the end
    // of the constructor.
    std::future<artwork::Pictures> pictures = artwork::picturesAside();
    // This one comes first because it makes the panels that the other build methods use as
    // parents.
    buildWindowLevel();
    buildDocumentPanel();
    buildHeaderPanel();
    buildPreviewPanel();
    buildValuePanel();
    buildCommandStrip();
    setFocusOrder();
    nameControls();
    layoutToWidth();
    bindEvents();
    // Runs once the handlers are bound, so they are in place when it empties the table.
    FormCreate();
    // Playback changes the fields at every step, however short; the window is
    // painted no faster than its screen shows, and never so as to hold up a step.
    auto* pacer = new toolkit::FramePacer(this, ticks);
    // The time is asked for through a callback, as it changes with every step that is played.
    pacer->setNextTick([this] { return PlayTimer.nextDueNs(); });
    // get() waits if the pictures are not finished yet. By now every box and button that receives
    // one exists.
    showPictures(pictures.get());
}

// This body runs before QWidget's destructor deletes the child controls, so the fields are still
// alive here. The search covers the whole tree below the window, which it must, since the fields
// sit inside panels.
TRGB::~TRGB() {
    // A field losing the focus while the window goes away would commit its typed
    // text into handlers whose window is half destroyed.
    for (ValueField* field : findChildren<ValueField*>()) {
        field->setChangeReaction({});
        field->setKeyReaction({});
    }
}

void TRGB::showCentred() {
    // The screen the window belongs to is preferred and the primary one is the fallback. With no
    // screen at all the window is shown without being moved. The available area leaves out space
    // the desktop reserves, such as a task bar.
    if (const QScreen* opensOn = screen() ? screen() : QGuiApplication::primaryScreen()) {
        move(fittedTopLeft(opensOn->availableGeometry(), size()));
    }
    show();
}

// In an area of 1920 by 1040 at the origin, a window of 754 by 633 opens at x (1920 - 754) / 2 =
// 583 and y (1040 - 633) / 2 = 203. If the area is only 600 high, the difference is negative and y
// becomes the area's top.
QPoint TRGB::fittedTopLeft(const QRect& area, const QSize& size) {
    // Centred along each side it fits; where it is larger than the area it
    // starts at the area's edge, so that its title bar and top row stay on
    // screen and the user can still reach the border to resize it.
    return {area.left() + std::max(0, (area.width() - size.width()) / 2),
            area.top() + std::max(0, (area.height() - size.height()) / 2)};
}

// ---- Layout ----

void TRGB::buildWindowLevel() {
    // Siblings stack in the order they are made, so this white ground has to come first to lie
    // beneath the panels and pictures.
    Rectangle1 = makeRect(this, Qt::white, Qt::transparent, 0, 0, kClientWidth, kUpperHeight);
    Image1 = makePicture(this, 35, 12, 169, 45);

    StatusBar1 = new toolkit::StatusBar(this);
    StatusLabel = new toolkit::StaticTextLabel(StatusBar1);
    StatusBar1->addLabel(StatusLabel);
    StatusLabel->setGeometry(6, 3, 603, 17);

    Panel1 = makePanel(this, 302, 24, 417, 42);
    Panel2 = makePanel(this, 37, 68, 682, 58);
    Panel3 = makePanel(this, 37, 133, 187, 239);
    MainPanel = makePanel(this, 231, 133, 488, 240);

    // Gets no place here, because its size depends on the window: layoutToWidth sets it, and the
    // layout without margins makes the table fill it.
    Panel5 = new QFrame(this);
    StringGrid1 = new toolkit::StepGrid(Panel5);
    auto* gridLayout = new QVBoxLayout(Panel5);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(StringGrid1);

    TabPage = new toolkit::TabControl(this);
    TabItem1 = new QWidget();
    TxtMemo = new toolkit::LogView(TabItem1);
    auto* memoLayout = new QVBoxLayout(TabItem1);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    memoLayout->addWidget(TxtMemo);
    TabPage->addTab(TabItem1, QStringLiteral("Logs"));
    TabPage->setCurrentWidget(TabItem1);
    // Hidden explicitly, so that showing the window does not show it too. StatusBar1DblClick flips
    // this same flag.
    TabPage->hide();

    TxtToGridBtn = makeButton(this, QStringLiteral("Do"), 266, 38, 28, 22);
    TxtToGridBtn->hide();
}

void TRGB::buildDocumentPanel() {
    const QFont font = textFont(14);
    // Only caption and x differ between these buttons. Each is 77 wide and they start 80 apart,
    // which leaves gaps of 3; the last ends at 407, as far from the right edge of the 417 wide
    // panel as the first is from the left.
    const auto documentButton = [&](const QString& text, int x) {
        toolkit::Button* button = makeButton(Panel1, text, x, 6, 77, 30);
        button->setFont(font);
        return button;
    };
    NewBtn = documentButton(QStringLiteral("New"), 10);
    LoadBtn = documentButton(QStringLiteral("Load"), 90);
    SaveBtn = documentButton(QStringLiteral("Save"), 170);
    SaveAsbtn = documentButton(QStringLiteral("Save as"), 250);
    ExitBtn = documentButton(QStringLiteral("Exit"), 330);

    OpenDialog1.filter = QStringLiteral("brev|*.brev");
    OpenDialog1.defaultSuffix = QStringLiteral("brev");
    // A copy by value: both dialogs start with the same filter and suffix, which therefore have to
    // be set above, and each then keeps its own state.
    SaveDialog1 = OpenDialog1;
}

void TRGB::buildHeaderPanel() {
    const QFont caption = textFont(14);
    Label1 = makeLabel(Panel2, QStringLiteral("Name of Effect:"), 8, 8, 101, 17, caption);
    NameOfEffectEdit = place(new QLineEdit(Panel2), 108, 4, 129, 22);
    NameOfEffectEdit->setPlaceholderText(QStringLiteral("Please input the Name"));
    NameOfEffectEdit->setToolTip(QStringLiteral("Please input the Name"));
    // A name of any length, but never a line break, which would break the file's
    // header, nor a comma, which would shift the header's fields after it.
    toolkit::makeUnlimitedOneLine(NameOfEffectEdit, QStringLiteral(","));

    Label2 = makeLabel(Panel2, QStringLiteral("Slot Number:"), 243, 7, 86, 17, caption);
    SlotSpin = place(new QSpinBox(Panel2), 330, 4, 75, 22);
    // A spin box keeps its value within its range, so code that reads the slot gets a number the
    // model allows. The same holds for the repeat count below.
    SlotSpin->setRange(model::kMinSlot, model::kMaxSlot);

    Label12 = makeLabel(Panel2, QStringLiteral("Repeat:"), 412, 7, 50, 17, caption);
    RepeatSpin = place(new QSpinBox(Panel2), 460, 4, 95, 22);
    RepeatSpin->setRange(model::kMinRepeat, model::kMaxRepeat);

    Label11 = makeLabel(Panel2, QStringLiteral("File Name:"), 36, 32, 69, 17, caption);
    FileNameEdit = place(new QLineEdit(Panel2), 108, 30, 447, 22);
    FileNameEdit->setPlaceholderText(QStringLiteral("File Name"));
    FileNameEdit->setToolTip(QStringLiteral("File Name"));
    FileNameEdit->setFont(textFont(11));

    PlayImg1 = makePicture(Panel2, 562, 4, 50, 50);
    StopImg = makePicture(Panel2, 622, 4, 50, 50);
    // Takes exactly the place of PlayImg1 and is made after it, so it covers that picture whenever
    // it is shown.
    PlayImg2 = makePicture(Panel2, 562, 4, 50, 50);
    PlayImg2->hide();
}

void TRGB::buildPreviewPanel() {
    Label22 = makeLabel(Panel3, QStringLiteral("Preview"), 46, 10, 119, 17, arial(24, true));
    Label24 = makeLabel(Panel3, QStringLiteral("Color"), 18, 53, 61, 15, arial(14));
    Image3 = makePicture(Panel3, 140, 40, 30, 30);
    PreviewColorRECT = makeRect(Panel3, Qt::white, kSilver, 16, 71, 155, 82);
    Label25 = makeLabel(Panel3, QStringLiteral("White"), 18, 161, 61, 15, arial(14));
    PreviewWhiteRECT = makeRect(Panel3, Qt::white, kSilver, 16, 179, 155, 49);
}

void TRGB::buildValuePanel() {
    QWidget* panel = MainPanel;
    const QFont caption = arial(14, true);

    Label3 = makeLabel(panel, QStringLiteral("Duration"), 12, 18, 65, 17, caption);
    DurationEdit = makeValueField(panel, QStringLiteral("200"), 5, 16, 73, 14, 93, 28);
    Label7 = makeLabel(panel, QStringLiteral("ms"), 142, 19, 25, 17, caption);
    U1 = makeStepper(panel, true, 167, 14);
    D1 = makeStepper(panel, false, 167, 28);

    // Holds what differs between the three colour rows; whatever they share is written once in the
    // loop below.
    struct Channel {
        const char* caption;
        QRgb captionColour;
        QRgb barColour;
        int captionY, barY, fieldY, stepperY, radioY1, radioY2;
    };
    const Channel channels[] = {
        {"RED", 0xFFFF0000, 0xFFFF0000, 59, 51, 55, 52, 49, 64},
        {"GREEN", 0xFF008000, 0xFF008000, 95, 88, 92, 89, 87, 102},
        {"BLUE", 0xFF0000FF, 0xFF0000FF, 132, 125, 129, 126, 123, 138},
    };
    // The members are not set yet, so these arrays hold their addresses and the loop assigns
    // through them. One index must mean the same channel in all of them and in the channel table:
    // 0 is red, 1 green, 2 blue.
    QLabel** captions[] = {&Label4, &Label5, &Label6};
    toolkit::FilledRect** bars[] = {&RedRECT, &GreenRECT, &BlueRECT};
    ValueField** fields[] = {&RedLabel, &GreenLabel, &BlueLabel};
    toolkit::Button** ups[] = {&U2, &U3, &U4};
    toolkit::Button** downs[] = {&D2, &D3, &D4};
    QRadioButton** smooths[] = {&RedRD1, &GreenRD1, &BlueRD1};
    QRadioButton** edges[] = {&RedRD2, &GreenRD2, &BlueRD2};
    // Within a pass the bar is made before its field, because the field has to lie on top of it.
    // The bar spans x 73 to 166 and the field 100 to 139, so 27 units of colour show on either
    // side.
    for (int i = 0; i < 3; ++i) {
        const Channel& c = channels[i];
        *captions[i] = makeLabel(panel, QString::fromLatin1(c.caption), 12, c.captionY, 65, 17,
                                 caption, QColor::fromRgba(c.captionColour));
        *bars[i] = makeRect(panel, QColor::fromRgba(c.barColour), kSilver, 73, c.barY, 93, 30);
        *fields[i] = makeValueField(panel, QStringLiteral("255"), 3, 20, 100, c.fieldY, 39, 22);
        // The bar around the field frames it; a frame of its own would leave
        // too little room for "255" at this size.
        (*fields[i])->setFrame(false);
        // The backdrop function outlives this loop, so it keeps its own copy of the pointer and
        // not a reference into the local array. It reads the fill when called and so follows later
        // changes of the bar's colour.
        toolkit::FilledRect* bar = *bars[i];
        (*fields[i])->setBackdrop([bar] { return bar->fill(); });
        *ups[i] = makeStepper(panel, true, 167, c.stepperY);
        *downs[i] = makeStepper(panel, false, 167, c.stepperY + 14);
        *smooths[i] = makeChannelRadio(panel, QStringLiteral("Smooth"), 187, c.radioY1);
        *edges[i] = makeChannelRadio(panel, QStringLiteral("Edge"), 187, c.radioY2);
    }

    Label9 = makeLabel(panel, QStringLiteral("WHITE"), 12, 168, 65, 17, caption);
    WhiteLabel = makeValueField(panel, QStringLiteral("6500"), 0, 16, 73, 162, 93, 28);
    // Nothing can be typed here and the field takes no focus, so its text changes only through
    // code.
    WhiteLabel->setReadOnly(true);
    WhiteLabel->setFocusPolicy(Qt::NoFocus);
    // A small letter set higher than the K beside it, drawn as the degree mark. The alignment to
    // the top on the next line keeps it raised.
    Label8 = makeLabel(panel, QStringLiteral("o"), 147, 162, 25, 17, arial(10, true));
    Label8->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label10 = makeLabel(panel, QStringLiteral("K"), 153, 168, 25, 17, caption);
    U5 = makeStepper(panel, true, 167, 162);
    D5 = makeStepper(panel, false, 167, 176);
    WhiteRD1 = makeChannelRadio(panel, QStringLiteral("Smooth"), 187, 159);
    WhiteRD2 = makeChannelRadio(panel, QStringLiteral("Edge"), 187, 174);

    Label14 = makeLabel(panel, QStringLiteral("RGB Vs. White"), 261, 15, 141, 17, caption);
    // The two shares start at 0 and 100, which add up to the whole. They take the focus by click
    // only and are not among the fields that setFocusOrder links.
    RGBPercentLabel = makeValueField(panel, QStringLiteral("0"), 3, 16, 260, 36, 55, 28);
    RGBPercentLabel->setFocusPolicy(Qt::ClickFocus);
    Label16 = makeLabel(panel, QStringLiteral("%"), 296, 42, 17, 17, caption, QColor(),
                        Qt::AlignRight | Qt::AlignVCenter);
    WhitePercentLabel = makeValueField(panel, QStringLiteral("100"), 3, 16, 324, 36, 59, 28);
    WhitePercentLabel->setFocusPolicy(Qt::ClickFocus);
    Label15 = makeLabel(panel, QStringLiteral("%"), 366, 42, 16, 17, caption, QColor(),
                        Qt::AlignRight | Qt::AlignVCenter);
    U6 = makeStepper(panel, true, 384, 36);
    D6 = makeStepper(panel, false, 384, 50);
    // Playback sets these fields at every step; over the panel's plain
    // background they repaint alone.
    for (ValueField* field : {DurationEdit, WhiteLabel, RGBPercentLabel, WhitePercentLabel}) {
        // The colour is looked up at each call, so a later change of the panel's palette reaches
        // the fields as well.
        field->setBackdrop([panel] { return panel->palette().color(panel->backgroundRole()); });
    }

    Label19 = makeLabel(panel, QStringLiteral("Effect"), 275, 153, 46, 17, caption,
                        QColor::fromRgba(0xFFA52A2A));
    SmoothRD = makeRadio(panel, QStringLiteral("Smooth"), 273, 170, 68, 19);
    EdgeRD = makeRadio(panel, QStringLiteral("Edge"), 341, 169, 80, 19);

    // Qt treats radio buttons under one parent as a single exclusive set, and all ten here are
    // children of MainPanel. Each pair names the two that exclude each other, so that five choices
    // can stand side by side.
    RedPair = new RadioPair(RedRD1, RedRD2, this);
    GreenPair = new RadioPair(GreenRD1, GreenRD2, this);
    BluePair = new RadioPair(BlueRD1, BlueRD2, this);
    WhitePair = new RadioPair(WhiteRD1, WhiteRD2, this);
    AllPair = new RadioPair(SmoothRD, EdgeRD, this);
}

void TRGB::buildCommandStrip() {
    QWidget* panel = MainPanel;
    // Made before the buttons so that it stays beneath them. The 240 and 488 repeat the size
    // buildWindowLevel gives MainPanel and have to change with it.
    Rectangle4 = makeRect(panel, Qt::transparent, kSilver, 0, 240 - 41, 488, 41);
    // From here each button starts 2 units after the end of the one before: 33 + 70 = 103, and the
    // next begins at 105. A new width or an extra command shifts everything to its right.
    AddBtn = makeCommand(panel, QStringLiteral("ADD"), 33, 70);
    InsertBtn = makeCommand(panel, QStringLiteral("INSERT"), 105, 78);
    DelBtn = makeCommand(panel, QStringLiteral("DELETE"), 185, 78);
    SvBtn = makeCommand(panel, QStringLiteral("Update"), 265, 62);
    MoveUpBtn = makeCommand(panel, QStringLiteral("UP"), 329, 50);
    MoveDownBtn = makeCommand(panel, QStringLiteral("DOWN"), 381, 66);
}

void TRGB::showPictures(const artwork::Pictures& pictures) {
    // The pairs refer to the images without copying them, so the pictures must last until this
    // method returns; the constructor's temporary does.
    const std::pair<toolkit::PictureBox*, const QImage&> boxes[] = {
        {Image1, pictures.logo},  {PlayImg1, pictures.play}, {PlayImg2, pictures.playing},
        {StopImg, pictures.stop}, {Image3, pictures.picker},
    };
    for (const auto& [box, picture] : boxes) {
        // Images can be prepared on any thread, but pixmaps belong to the GUI thread, so the
        // conversion is left until here.
        box->setPicture(QPixmap::fromImage(picture));
    }
    const std::pair<toolkit::Button*, const QImage&> buttons[] = {
        {AddBtn, pictures.addRecord},    {InsertBtn, pictures.insertCells},
        {DelBtn, pictures.deleteRecord}, {SvBtn, pictures.refresh},
        {MoveUpBtn, pictures.upArrow},   {MoveDownBtn, pictures.downArrow},
    };
    for (const auto& [button, icon] : buttons) {
        button->setIcon(QIcon(QPixmap::fromImage(icon)));
    }
}

// Tab walks through the header fields and then the step's values. StrongFocus means that each of
// these accepts the focus by Tab as well as by click, without which the order would be of no use.
void TRGB::setFocusOrder() {
    QWidget* const order[] = {NameOfEffectEdit, SlotSpin, RepeatSpin, FileNameEdit,
                              DurationEdit,     RedLabel, GreenLabel, BlueLabel};
    for (QWidget* widget : order) {
        widget->setFocusPolicy(Qt::StrongFocus);
    }
    // Links neighbours, so eight fields give seven links, from 0 and 1 to 6 and 7. Comparing i + 1
    // keeps the second index inside the array.
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
    // Closes the ring: Tab in BlueLabel leads back to NameOfEffectEdit.
    setTabOrder(order[std::size(order) - 1], order[0]);
}

// Every control gets its name as the object name, and a name a screen reader
// can say: its caption, or its role where it shows no caption of its own.
void TRGB::nameControls() {
    // The pointers are read as this list is built, so every control in it must already exist. A
    // new control needs an entry of its own here; nothing adds one by itself.
    toolkit::nameControls({
        {Image1, "Image1", "Brevanto logo"},
        {StatusBar1, "StatusBar1", "Status bar"},
        {StatusLabel, "StatusLabel", "Status"},
        {StringGrid1, "StringGrid1", "Steps"},
        {TabPage, "TabPage", "Logs"},
        {TxtMemo, "TxtMemo", "Log"},
        {TxtToGridBtn, "TxtToGridBtn", "Do"},
        {NewBtn, "NewBtn", "New"},
        {LoadBtn, "LoadBtn", "Load"},
        {SaveBtn, "SaveBtn", "Save"},
        {SaveAsbtn, "SaveAsbtn", "Save as"},
        {ExitBtn, "ExitBtn", "Exit"},
        {NameOfEffectEdit, "NameOfEffectEdit", "Name of Effect"},
        {SlotSpin, "SlotSpin", "Slot Number"},
        {RepeatSpin, "RepeatSpin", "Repeat"},
        {FileNameEdit, "FileNameEdit", "File Name"},
        {PlayImg1, "PlayImg1", "Play"},
        {PlayImg2, "PlayImg2", "Playing"},
        {StopImg, "StopImg", "Stop"},
        {Image3, "Image3", "Pick a colour from a picture"},
        {PreviewColorRECT, "PreviewColorRECT", "Colour preview"},
        {PreviewWhiteRECT, "PreviewWhiteRECT", "White preview"},
        {DurationEdit, "DurationEdit", "Duration in ms"},
        {RedLabel, "RedLabel", "Red level"},
        {GreenLabel, "GreenLabel", "Green level"},
        {BlueLabel, "BlueLabel", "Blue level"},
        {WhiteLabel, "WhiteLabel", "White temperature in kelvin"},
        {RGBPercentLabel, "RGBPercentLabel", "RGB share in percent"},
        {WhitePercentLabel, "WhitePercentLabel", "White share in percent"},
        {U1, "U1", "Duration up"},
        {D1, "D1", "Duration down"},
        {U2, "U2", "Red up"},
        {D2, "D2", "Red down"},
        {U3, "U3", "Green up"},
        {D3, "D3", "Green down"},
        {U4, "U4", "Blue up"},
        {D4, "D4", "Blue down"},
        {U5, "U5", "White temperature up"},
        {D5, "D5", "White temperature down"},
        {U6, "U6", "White share up"},
        {D6, "D6", "White share down"},
        {RedRD1, "RedRD1", "Red Smooth"},
        {RedRD2, "RedRD2", "Red Edge"},
        {GreenRD1, "GreenRD1", "Green Smooth"},
        {GreenRD2, "GreenRD2", "Green Edge"},
        {BlueRD1, "BlueRD1", "Blue Smooth"},
        {BlueRD2, "BlueRD2", "Blue Edge"},
        {WhiteRD1, "WhiteRD1", "White Smooth"},
        {WhiteRD2, "WhiteRD2", "White Edge"},
        {SmoothRD, "SmoothRD", "All channels Smooth"},
        {EdgeRD, "EdgeRD", "All channels Edge"},
        {AddBtn, "AddBtn", "ADD"},
        {InsertBtn, "InsertBtn", "INSERT"},
        {DelBtn, "DelBtn", "DELETE"},
        {SvBtn, "SvBtn", "Update"},
        {MoveUpBtn, "MoveUpBtn", "UP"},
        {MoveDownBtn, "MoveDownBtn", "DOWN"},
    });
}

// Also runs once before the window first appears, when Qt delivers the size set in the
// constructor.
void TRGB::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutToWidth();
}

// The upper area keeps its height and places; the table takes the rest of the
// height and the full width, and the "Logs" tab keeps its distance to both edges.
void TRGB::layoutToWidth() {
    const int w = width();
    const int h = height();
    Rectangle1->setGeometry(0, 0, w, kUpperHeight);
    StatusBar1->setGeometry(0, h - kStatusHeight, w, kStatusHeight);
    // At the opening height of 633 the table gets 633 - 380 - 22 = 231 units. The lower bound of 0
    // keeps the height from going negative should the window ever be shorter than 402.
    Panel5->setGeometry(0, kUpperHeight, w, std::max(0, h - kUpperHeight - kStatusHeight));
    constexpr int kTabLeft = 708;
    // The gap comes from the opening size, where the tab is 34 wide: 754 - 708 - 34 = 12. A window
    // 1000 wide gives a tab of 1000 - 708 - 12 = 280, and at 720 or less the width stays at 0.
    constexpr int kTabRightGap = kClientWidth - 708 - 34;
    TabPage->setGeometry(kTabLeft, 133, std::max(0, w - kTabLeft - kTabRightGap), 240);
}

// Each reaction captures only the window and forwards to a named method, so the same work can also
// be started by a direct call. The controls must exist before this runs.
void TRGB::bindEvents() {
    Image1->setClickReaction([this] { Image1Click(); });
    StatusBar1->setDoubleClickReaction([this] { StatusBar1DblClick(); });
    InfoTimer.setTickHandler([this] { InfoTimerTimer(); });
    StringGrid1->setSelectionReaction([this] { StringGrid1SelChanged(); });
    StringGrid1->setCellPainter(
        [this](const toolkit::GridCellPaint& cell) { StringGrid1DrawColumnCell(cell); });
    // The selected row's fill reaches 3 units beyond each cell.
    StringGrid1->setPainterReach(3);
    bindValueFields();
    bindTableCommands();
    bindDocumentCommands();
    bindPlayback();
}

// ---- Creation, status line, logo ----

void TRGB::FormCreate() {
    // White is the starting colour, in place of the zeros the variables are defined with.
    PickedRed = 255;
    PickedGreen = 255;
    PickedBlue = 255;
    GridEditMode = QStringLiteral("0");
    FileEditMode = QStringLiteral("0");
    StringGrid1->setRowCount(0);
    // The model decides how many columns are shown and what they are called, so a changed column
    // needs no edit here.
    for (int column = 0; column < model::kVisibleColumns; ++column) {
        StringGrid1->setColumnHeader(column, QString::fromStdString(model::columnHeader(column)));
    }
    // Comes last, so that emptying the table and setting the headers do not count as unsaved
    // changes in a new window.
    markEffectSaved();
}

// A new message replaces the one on show. The text stays until InfoTimerTimer clears it, with an
// interval of 5000 ms.
void TRGB::showStatusMessage(const QString& text) {
    StatusLabel->setText(text);
    InfoTimer.setEnabled(true);
}

void TRGB::InfoTimerTimer() {
    // Turning the timer off makes each message a single countdown; otherwise it would go on
    // ticking over an empty line until the next message.
    InfoTimer.setEnabled(false);
    StatusLabel->setText(QString());
}

void TRGB::StatusBar1DblClick() {
    // isHidden tells whether the view itself was hidden, whatever the state of its window, so the
    // toggle is right even while the window is not on screen.
    TabPage->setHidden(!TabPage->isHidden());
}

void TRGB::Image1Click() {
    showStatusMessage(QStringLiteral("ver 20190620a"));
}
