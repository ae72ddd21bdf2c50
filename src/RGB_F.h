#pragma once

// TRGB, the main window and the whole editor: the effect header, the preview
// swatches, the value fields of the step being edited, the table commands and
// the step table, with the status line and the hidden "Logs" view.
//
// Every control is a public member named by its role, so that handlers read
// like the rules they carry out and tests can drive the window as a user does.
// Handlers are named after the control and the event; they call one another
// as plain C++ calls, and only events arriving from Qt pass the error guard.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QString>
#include <QWidget>

#include "model/effect_file.h"
#include "model/value_rules.h"
#include "recovery.h"
#include "toolkit/interval_timer.h"
#include "toolkit/log_view.h"
#include "toolkit/prompts.h"
#include "toolkit/radio_pair.h"
#include "toolkit/step_grid.h"
#include "toolkit/value_field.h"
#include "toolkit/widgets.h"

class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimer;
namespace toolkit {
struct InterruptedSave;
}
class TImgForm;
namespace artwork {
struct Pictures;
}
namespace light {
struct EditorLightChoice;
class EditorLight;
class EffectShowBuilder;
}  // namespace light

// The colour last read by the picker, kept beside the main window for the
// whole process.
extern int PickedRed;
extern int PickedGreen;
extern int PickedBlue;

class TRGB : public QWidget {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 754;
    static constexpr int kClientHeight = 633;
    static constexpr int kUpperHeight = 380;
    static constexpr int kStatusHeight = 22;
    static constexpr int kStatusMessageMs = 5000;

    TRGB(toolkit::Prompts& prompts, toolkit::TickSourceFactory& ticks, QWidget* parent = nullptr);
    ~TRGB() override;

    // Shows the window for the first time, centred on its screen where it fits.
    void showCentred();
    // Where a window of this size opens in a screen's available area.
    static QPoint fittedTopLeft(const QRect& area, const QSize& size);

    // ---- Creation, status line, logo ----
    void FormCreate();
    void showStatusMessage(const QString& text);
    void InfoTimerTimer();
    void StatusBar1DblClick();
    void Image1Click();

    // ---- Steps ----
    void StrGridToLoad(int rn);
    void StrGridSave(int rn);
    void StringGrid1SelChanged();
    void StringGrid1DrawColumnCell(const toolkit::GridCellPaint& cell);
    void StrGridAdd();
    void StrGridInsert(int rn);
    void StrGridDelete(int rn);
    void StrGridUp(int rn);
    void StrGridDown(int rn);
    void AddBtnClick();
    void InsertBtnClick();
    void DelBtnClick();
    void SvBtnClick();
    void MoveUpBtnClick();
    void MoveDownBtnClick();

    // ---- Value fields ----
    void U1Click();
    void D1Click();
    void U2Click();
    void D2Click();
    void U3Click();
    void D3Click();
    void U4Click();
    void D4Click();
    void U5Click();
    void D5Click();
    void U6Click();
    void D6Click();
    void DurationEditKeyDown();
    void RedLabelKeyDown();
    void GreenLabelKeyUp();
    void BlueLabelKeyDown();
    void WhitePercentLabelKeyDown();
    void RGBPercentLabelKeyDown();
    void DurationEditChange();
    void RedLabelChange();
    void WhiteLabelChange();
    void WhitePercentLabelChange();
    void RGBPercentLabelChange();
    void DurRD1Change();
    void SmoothRDClick();
    void EdgeRDClick();

    // ---- Preview ----
    void PreviewColorRECTClick();
    void PreviewWhiteRECTClick();

    // ---- Documents ----
    void SaveToCSVFile(toolkit::StepGrid* sGrid, const QString& sCsvFile);
    void TxtToGridBtnClick();
    void NewBtnClick();
    void LoadBtnClick();
    void SaveBtnClick();
    void SaveAsbtnClick();
    void ExitBtnClick();
    // Load's work once a path is chosen: reads the file into the effect.
    void loadEffectFile(const QString& path);
    // Whether the effect holds changes that no file holds: rows, name, slot or
    // repeat changed since the last New, Load or write, or value-field edits
    // not yet stored into a row.
    bool hasUnsavedChanges() const;

    // ---- Recovery ----
    // Keeps a copy of unsaved work in folder (by default the user's private
    // state folder) from now on, about a second after each change.
    void keepRecoveryCopies();
    void keepRecoveryCopies(const QString& folder);
    // One look at the effect: takes (part of) a copy when it changed. Gives
    // whether the copy being taken needs another turn.
    bool recoveryTick();
    recovery::Keeper* recoveryKeeper() const { return m_recovery.get(); }
    // At start: offers the saves cut short and the copies left by editors
    // that no longer run.
    void offerLeftWork();
    // What the value fields show, and showing it again.
    recovery::Fields shownFields() const;
    void showFields(const recovery::Fields& fields);

    // ---- Playback ----
    void PlayImg1Click();
    void PlayTimerTimer();
    void StopImgClick();

    // ---- Light ----
    // Where the fixture is, if anywhere: from now on it shows what the window shows.
    void setLightChoice(const light::EditorLightChoice& choice);

    // ---- Picker ----
    // The picker is made right after this window and lives as long.
    void setPicker(TImgForm* picker);
    void FormActivate();
    void Image3Click();
    static QString defaultPicturePath();
    TImgForm* ImgForm = nullptr;
    // Where the picker's picture is reloaded from at each activation.
    QString DefaultPicturePath = defaultPicturePath();

    // ---- State held by the window ----
    int SelectedRN = 0;
    QString GridEditMode = QStringLiteral("0");
    QString FileEditMode = QStringLiteral("0");
    // The lines of the file that Load read last.
    model::LineList LL;

    // ---- Window level ----
    toolkit::FilledRect* Rectangle1;
    toolkit::PictureBox* Image1;
    toolkit::StatusBar* StatusBar1;
    QLabel* StatusLabel;
    QFrame* Panel1;
    QFrame* Panel2;
    QFrame* Panel3;
    QFrame* MainPanel;
    QFrame* Panel5;
    toolkit::StepGrid* StringGrid1;
    toolkit::TabControl* TabPage;
    QWidget* TabItem1;
    toolkit::LogView* TxtMemo;
    toolkit::Button* TxtToGridBtn;

    // ---- Document buttons ----
    toolkit::Button* NewBtn;
    toolkit::Button* LoadBtn;
    toolkit::Button* SaveBtn;
    toolkit::Button* SaveAsbtn;
    toolkit::Button* ExitBtn;

    // ---- Effect header and playback pictures ----
    QLabel* Label1;
    QLineEdit* NameOfEffectEdit;
    QLabel* Label2;
    QSpinBox* SlotSpin;
    QLabel* Label12;
    QSpinBox* RepeatSpin;
    QLabel* Label11;
    QLineEdit* FileNameEdit;
    toolkit::PictureBox* PlayImg1;
    toolkit::PictureBox* StopImg;
    toolkit::PictureBox* PlayImg2;

    // ---- Preview ----
    QLabel* Label22;
    QLabel* Label24;
    toolkit::PictureBox* Image3;
    toolkit::FilledRect* PreviewColorRECT;
    QLabel* Label25;
    toolkit::FilledRect* PreviewWhiteRECT;

    // ---- Value fields ----
    QLabel* Label3;
    toolkit::ValueField* DurationEdit;
    QLabel* Label7;
    toolkit::Button* U1;
    toolkit::Button* D1;
    QLabel* Label4;
    toolkit::FilledRect* RedRECT;
    toolkit::ValueField* RedLabel;
    toolkit::Button* U2;
    toolkit::Button* D2;
    QRadioButton* RedRD1;
    QRadioButton* RedRD2;
    QLabel* Label5;
    toolkit::FilledRect* GreenRECT;
    toolkit::ValueField* GreenLabel;
    toolkit::Button* U3;
    toolkit::Button* D3;
    QRadioButton* GreenRD1;
    QRadioButton* GreenRD2;
    QLabel* Label6;
    toolkit::FilledRect* BlueRECT;
    toolkit::ValueField* BlueLabel;
    toolkit::Button* U4;
    toolkit::Button* D4;
    QRadioButton* BlueRD1;
    QRadioButton* BlueRD2;
    QLabel* Label9;
    toolkit::ValueField* WhiteLabel;
    QLabel* Label8;
    QLabel* Label10;
    toolkit::Button* U5;
    toolkit::Button* D5;
    QRadioButton* WhiteRD1;
    QRadioButton* WhiteRD2;
    QLabel* Label14;
    toolkit::ValueField* RGBPercentLabel;
    QLabel* Label16;
    toolkit::ValueField* WhitePercentLabel;
    QLabel* Label15;
    toolkit::Button* U6;
    toolkit::Button* D6;
    QLabel* Label19;
    QRadioButton* SmoothRD;
    QRadioButton* EdgeRD;
    toolkit::RadioPair* RedPair;
    toolkit::RadioPair* GreenPair;
    toolkit::RadioPair* BluePair;
    toolkit::RadioPair* WhitePair;
    toolkit::RadioPair* AllPair;

    // ---- Table commands ----
    toolkit::FilledRect* Rectangle4;
    toolkit::Button* AddBtn;
    toolkit::Button* InsertBtn;
    toolkit::Button* DelBtn;
    toolkit::Button* SvBtn;
    toolkit::Button* MoveUpBtn;
    toolkit::Button* MoveDownBtn;

    // ---- Components without a place ----
    toolkit::IntervalTimer InfoTimer;
    toolkit::IntervalTimer PlayTimer;
    toolkit::FileDialogState OpenDialog1;
    toolkit::FileDialogState SaveDialog1;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindowLevel();
    void buildDocumentPanel();
    void buildHeaderPanel();
    void buildPreviewPanel();
    void buildValuePanel();
    void buildCommandStrip();
    // The pictures and icons, drawn while the controls were made.
    void showPictures(const artwork::Pictures& pictures);
    void setFocusOrder();
    void nameControls();
    void bindEvents();
    void bindValueFields();
    void bindTableCommands();
    void bindDocumentCommands();
    bool refuseInvalidNames();
    void saveToChosenFile();
    quint64 effectRevision() const;
    void markEffectSaved();
    bool settleUnsavedChanges();
    void bindPlayback();
    // Ends the edit of the field being typed in, as a click elsewhere would.
    void commitFocusedField();
    void showRecoveredEffect(const recovery::Snapshot& snapshot);
    void offerInterruptedSave(const QString& path, const toolkit::InterruptedSave& save);
    QString recoveryStamp() const;
    void recoveryEffectSettled();
    void showRecoveryError();
    // Playback's end: back to the fields a draft held before Play.
    void endPlayback();
    int rowDuration(int row) const;
    void showPlayingRow();
    bool refuseEmptyOrBeyondEnd();
    void exchangeRows(int rn, int t);
    void step(toolkit::ValueField* field, model::Stepped kind, bool up);
    void clampAtKey(toolkit::ValueField* field, int most);
    void clampShareAtKey(toolkit::ValueField* field);
    void layoutToWidth();
    void showLightFault(const QString& line);
    void lightFieldsChanged();
    void showLightLook();
    void lightPlaybackStarted();
    void lightPlaybackTick();
    void lightPlaybackEnded();
    void buildLightShow(bool first);
    void lightPlaybackStopped();

    toolkit::Prompts& m_prompts;
    QString m_unreadablePicture;  // the file last found unreadable, with its size and time
    // "DefaultImg.jpg" as last read, with the path, size and time it was read at.
    QString m_defaultPictureVersion;
    QImage m_defaultPicture;
    // The effect Load has read from LL before it empties the table, for the reader.
    std::optional<model::ParsedEffect> m_loadedEffect;
    // Changes of the name, slot and repeat fields; the table counts its own.
    quint64 m_headerRevision = 0;
    // The revision of the effect that New, Load or the last write left.
    quint64 m_savedRevision = 0;
    // Set while the question about unsaved changes, or the save it led to, runs.
    bool m_settlingChanges = false;
    // Set while Exit closes the window after its own question.
    bool m_closeSettled = false;
    // The recovery copy: its writer, the look's timer, the rows being copied
    // and the state the last copy holds.
    std::unique_ptr<recovery::Keeper> m_recovery;
    QTimer* m_recoveryTimer = nullptr;
    std::optional<std::vector<model::StepRecord>> m_recoveryRows;
    quint64 m_recoveryRevision = 0;
    QString m_recoveryStamp;
    bool m_recoveryKept = false;
    // The copy's last write failure the user was told of; told once, until it changes.
    QString m_recoveryErrorShown;
    // The value fields as Play found them, and whether they held a draft
    // that playback's end shows again.
    std::optional<recovery::Fields> m_fieldsBeforePlay;
    bool m_draftBeforePlay = false;
    // The light, while one is set; made and ended with the window.
    std::shared_ptr<light::EditorLight> m_light;
    bool m_lightLookQueued = false;
    int m_lightKelvin = 6500;  // what the light showed while the white field holds no number
    // The light's show of the playing effect, made a few seconds ahead of the playback:
    // the next row to add, the play time made so far and when the show began.
    std::shared_ptr<light::EffectShowBuilder> m_lightBuilder;
    const light::EditorLight* m_lightBuilderFor = nullptr;  // the light it is made for
    std::size_t m_lightNextRow = 0;
    std::int64_t m_lightBuiltMs = 0;
    std::int64_t m_lightShowStart = 0;
};
