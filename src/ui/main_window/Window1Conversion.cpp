// The conversion cycle of the main window: the busy state with its wait
// window, the window's step over the conversion engine (options read from the
// controls, the result written back onto them), and the option controls that
// convert again. The window's work queue is ui/WorkQueue.

#include "ui/main_window/Window1.h"

#include "appshared/AppServices.h"
#include "appshared/MenuBar1.h"
#include "conversion/ConversionRun.h"
#include "conversion/SamplePathModes.h"
#include "platform/qt/Clipboard.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/TextBytes.h"
#include "ui/dialogs/dlgModalWait.h"
#include "ui/dialogs/wndwAboutBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {
namespace {

// The window's copy of a listing makes a pass before each this many rows.
constexpr std::size_t kListingRowsPerPass = 65536;

// While it lives, the paint requests of the windows it watches wait: a pass
// of the event loop then dispatches input, timers and everything else as
// usual, but draws none of them. When it goes, each request it held is made
// again, so the next pass draws once all that changed in the meantime.
class PaintRequestsWait : public QObject {
public:
    explicit PaintRequestsWait(std::initializer_list<QWidget*> windows) {
        for (QWidget* w : windows)
            if (w) w->installEventFilter(this);
    }
    ~PaintRequestsWait() override {
        for (const QPointer<QWidget>& w : held_)
            if (w) QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
    PaintRequestsWait(const PaintRequestsWait&) = delete;
    PaintRequestsWait& operator=(const PaintRequestsWait&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest) return false;
        // A request that cannot be held is let through.
        return guarded("PaintRequestsWait", [&] {
            auto* w = static_cast<QWidget*>(watched);
            if (std::find(held_.begin(), held_.end(), w) == held_.end()) held_.emplace_back(w);
        });
    }

private:
    std::vector<QPointer<QWidget>> held_;
};

}  // namespace

// User input is processed too: what arrives during the work reaches the
// controls now, while the busy state has the four of them disabled, and is
// never kept for later, when they take input again.
// A focus that moves in a pass was moved by the user: the busy state then
// leaves it there.
void Window1::pendingEventPass() {
    const QWidget* focus = focusWidget();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (focusBeforeBusy_ && focusWidget() != focus) *focusBeforeBusy_ = nullptr;
}

// ---- Work that never nests ----

void Window1::runWhenIdle(const char* where, std::function<void()> work) { work_.run(where, std::move(work)); }

void Window1::whenIdle(const char* where, std::function<void()> work) {
    if (Window1* window = existing()) {
        window->runWhenIdle(where, std::move(work));
        return;
    }
    guarded(where, work);
}

// ---- Conversion cycle ----

void Window1::ConversionCycle() {
    work_.run(
        "Conversion cycle", [this] { cycleNow(); }, true);
}

void Window1::cycleNow() {
    runCycle();
    // A run that cleared the copy option's tick wrote a text for a copy that
    // the export will not make (its default_path names the sample folder):
    // one more cycle makes the text agree with the export. It repeats no
    // loop-tune warning, and it never asks for another.
    if (std::exchange(textWantsFollowUp_, false) && !work_.quitWaiting()) {
        followUpRun_ = true;
        runCycle();
        followUpRun_ = textWantsFollowUp_ = false;
    }
}

void Window1::runCycle() {
    ++conversionCycles_;
    // The busy state is left on every way out: a failure inside never leaves
    // the window disabled or the wait window open.
    if (guarded("Entering the busy state", [this] { EingabeMoeglich(false); })) {
        if (!guarded("Conversion", [this] { DoTheConversion(); }))
            guarded("Conversion", [this] { showNoInstrument(); });
    }
    guarded("Leaving the busy state", [this] { EingabeMoeglich(true); });
    // The memory a large instrument held goes back to the system (the C
    // library would keep most of it).
    work_.cycleEnds();
}

void Window1::EingabeMoeglich(bool inputPossible) {
    if (inputPossible)
        leaveBusyState();
    else
        enterBusyState();
}

void Window1::enterBusyState() {
    // Work that waited runs on in the busy state of the work before it:
    // the window shows nothing of that work's result in the meantime.
    const bool goingOn = work_.leavingPutOff();
    if (!focusBeforeBusy_) focusBeforeBusy_ = QPointer<QWidget>(focusWidget());
    // A window that has never been shown nor placed (a launch with an
    // instrument) takes its place now, centred on its screen: the wait
    // window is centred over that place, and the window manager, told
    // where the window goes, shows it there.
    if (!isVisible() && !testAttribute(Qt::WA_Moved)) {
        if (const QScreen* s = screen()) centreOver(this, s->availableGeometry());
    }
    // A wait window that is shown now comes up in front; one that is
    // open already is brought there.
    dlgModalWait* wait = dlgModalWait::instance(this);
    if (wait->isVisible()) {
        wait->raise();
    } else {
        // Alone on screen it takes the keys, and "Exit" with them.
        if (QAction* exit = app::MenuBar1::shared()->lookup(QString::fromUtf8(app::menu::FileQuit));
            exit && wait->standsAlone())
            wait->addAction(exit);
        wait->show();
    }
    LoadButton()->setEnabled(false);
    btn_Export()->setEnabled(false);
    CheckBoxLoopInfos()->setEnabled(false);
    chkBoxCopySFZSamples()->setVisible(false);
    btn_AutoQuit()->setEnabled(false);
    // A run that follows another in the same busy state draws nothing of
    // this window until its listing is shown: neither the last run's result
    // nor the views emptied between the two.
    if (goingOn) paintsHeldUntilListing_ = std::make_unique<PaintRequestsWait>(std::initializer_list<QWidget*>{this});
    // This pass draws the change and the wait window, which comes up now.
    pendingEventPass();
    // The conversion's passes keep their distance from this one.
    work_.passMade();
}

void Window1::leaveBusyState() {
    paintsHeldUntilListing_.reset();
    // Work waits, or this cycle's follow-up comes: the busy state goes on.
    if (work_.putOffLeaving(textWantsFollowUp_ && !followUpRun_)) return;
    work_.busyLeft();
    {
        // Input that came during the work and is still queued reaches the
        // controls while they are disabled, never after. What the work
        // changed is drawn once, by the last pass: not here, in front of a
        // wait window that goes next. That window is not drawn either (a
        // short run's comes on screen only now, and its first paint, a whole
        // one, would be its last).
        dlgModalWait* wait = dlgModalWait::openInstance();
        if (wait) wait->setUpdatesEnabled(false);
        const PaintRequestsWait drawnLater{this, wait};
        pendingEventPass();
    }
    // Leaving hides the open wait window (a close would destroy its X
    // window here); the next busy state shows a new one. Once the program is
    // idle (no input for some tens of milliseconds) the hidden one is
    // deleted and the next one made ahead: a click then only maps one
    // window and unmaps it.
    if (dlgModalWait* wait = dlgModalWait::openInstance()) wait->hide();
    dlgModalWait::prepareNext(this);
    // A window manager that minimised this window with the wait window (the
    // one that stood in front of it) has it shown again; one that the user
    // minimised stays so.
    if (std::exchange(minimisedWithWaitWindow_, false) && isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // The window that the wait window stood in front of takes the keys again.
    if (isVisible() && !QApplication::activeWindow()) activateWindow();
    LoadButton()->setEnabled(true);
    btn_Export()->setEnabled(true);
    CheckBoxLoopInfos()->setEnabled(true);
    chkBoxCopySFZSamples()->setVisible(true);
    btn_AutoQuit()->setEnabled(true);
    restoreFocusAfterBusy();
    pendingEventPass();
}

// The control that had the focus before the busy state gets it back when it
// takes input; otherwise the list of its column does, never a push button
// (the next Space would press it). Focus that the user moved stays.
void Window1::restoreFocusAfterBusy() {
    if (!focusBeforeBusy_) return;
    QWidget* before = *std::exchange(focusBeforeBusy_, std::nullopt);
    if (!before || focusWidget() == before) return;
    if (before->isEnabled() && before->isVisibleTo(this)) {
        before->setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool folderColumn = before == btn_Prev() || before == btn_Next() || before == btnIgnoreConvertedFiles();
    if (folderColumn)
        lstBoxFileList()->setFocus(Qt::OtherFocusReason);
    else
        ListBox1()->setFocus(Qt::OtherFocusReason);
}

conversion::ConversionOptions Window1::conversionOptions() const {
    using conversion::SamplePathMode;
    conversion::ConversionOptions o;
    // The first selected mode counts.
    if (RadioButton1()->isChecked())
        o.pathMode = SamplePathMode::NoPathOffset;
    else if (RadioButton2()->isChecked())
        o.pathMode = SamplePathMode::TopFolder;
    else if (RadioButton3()->isChecked())
        o.pathMode = SamplePathMode::FullPath;
    else if (RadioButton4()->isChecked())
        o.pathMode = SamplePathMode::FreeText;
    o.freeTextFolder = EditField4()->text().toUtf8().toStdString();
    o.usePitchKeycenter = CheckBoxUsePitchKeycenter()->isChecked();
    o.includeLoopInfo = CheckBoxLoopInfos()->isChecked();
    o.copyOptionEnabled = chkBoxCopySFZSamples()->isEnabled();
    o.copyOptionTicked = chkBoxCopySFZSamples()->isChecked();
    o.appNameAndVersion = app::services()->AppNameAndVersion();
    return o;
}

// Converts the current instrument with the options as the controls show
// them, in this thread; the engine's hooks show its progress on the way.
void Window1::DoTheConversion() {
    const std::optional<platform::FileItem> instrument = app::services()->currentInstrument();
    if (!instrument) return;  // nothing changes
    startRun(*instrument);
    const conversion::ConversionOptions options = conversionOptions();
    conversion::ConversionResult r = conversion::DoTheConversion(instrument->path(), options, conversionHooks());
    // The text was written for the sample folder, and the run took the tick
    // away.
    textWantsFollowUp_ = r.converted() && conversion::NamesSamplesFolder(options) && !r.copyOptionTicked;

    using Outcome = conversion::ConversionResult::Outcome;
    switch (r.outcome) {
    case Outcome::NoInstrument: return;
    case Outcome::Converted: showConversion(std::move(r)); return;
    case Outcome::Failed: qWarning("Conversion of %s failed: %s", instrument->path().c_str(), r.failure.c_str()); break;
    case Outcome::InternalError:
        qCritical("Conversion of %s ended by an internal error: %s", instrument->path().c_str(), r.failure.c_str());
        // Nothing of a run that went wrong in our code stays to be taken
        // for its result: neither the survey's folders and counts nor the
        // default button that would export it.
        StaticText4()->setText(QString());
        EditField1()->setText(QString());
        EditField3()->setText(QString());
        btn_Export()->setDefault(false);
        break;
    case Outcome::Stopped:  // for a quit: no failure to tell
    case Outcome::NotAnInstrument: break;
    }
    // No instrument to show: empty views and text, the copy option off.
    showNoInstrument();
}

// Every run starts from nothing: empty views and copy list, the folder list
// refilled, the file name shown. What the last run showed is freed in
// pieces, with the run's passes between them: a large instrument's rows take
// longer to free than the wait window that has just come up may wait for its
// paint.
void Window1::startRun(const platform::FileItem& instrument) {
    const std::function<void()> pass = [this] { work_.conversionPass(); };
    // A large instrument shown so far is freed by this run.
    work_.runStarts();
    std::vector<std::string> copyList = std::exchange(ListeMitSamples, {});
    instrumentFolder = {};
    instrumentRights = {};
    EditField2()->clear();
    ListBox1()->clear(pass);
    freeInPieces(copyList, pass);
    if (const auto folder = instrument.parent()) FuelleFileListe(*folder);
    pass();
    FileName()->setText(QFile::decodeName(QByteArray::fromStdString(instrument.name())));
}

// What the engine shows while it runs, and its pending-event pass, which
// stops the run when a quit came.
conversion::ConversionHooks Window1::conversionHooks() {
    conversion::ConversionHooks hooks;
    hooks.listingReady = [this](const std::vector<std::string>& lines) {
        work_.listingShown(lines.size());
        // The view keeps rows of its own. A large listing's copy is made in
        // pieces with the run's passes between them (a quit taken there
        // ends the run at the engine's next pass).
        std::vector<std::string> rows;
        rows.reserve(lines.size());
        for (std::size_t n = 0; n < lines.size(); ++n) {
            if (n % kListingRowsPerPass == kListingRowsPerPass - 1) work_.conversionPass();
            rows.push_back(lines[n]);
        }
        ListBox1()->setLines(std::move(rows));
        // Each new listing is shown from its first row.
        ListBox1()->scrollToTop();
        paintsHeldUntilListing_.reset();
        LoadButton()->setDefault(false);
        btn_Export()->setDefault(true);
    };
    // The follow-up of a run that cleared the copy tick converts what the
    // user has just seen, warning included.
    if (!followUpRun_)
        hooks.loopTuneWarning = [this] {
            showMessage(this, QString(), QString::fromUtf8(conversion::kLoopTuneMessage));
        };
    // The survey's folders and counts, shown before the regions are written.
    hooks.surveyReady = [this](const conversion::SampleSurvey& survey) {
        EditField3()->setText(fromBytes(survey.fullPath));
        EditField1()->setText(fromBytes(survey.topFolder));
        StaticText4()->setText(fromBytes(survey.statusText()));
    };
    // The same pass inside every stretch of the run: the wait window is
    // drawn once it is on screen, and a quit ends the run at any stage.
    hooks.duringStretch = [this](conversion::Stretch) { return work_.conversionPass(); };
    hooks.afterRegions = [this](std::uint32_t) { return work_.conversionPass(); };
    return hooks;
}

// The result of a run that converted, written onto the controls.
void Window1::showConversion(conversion::ConversionResult&& r) {
    if (r.exportIsDefault) {
        LoadButton()->setDefault(false);
        btn_Export()->setDefault(true);
    }
    // The window, the preview and the clipboard share the engine's SFZ text.
    const auto sfzText = std::make_shared<const std::string>(std::move(r.sfzText));
    textfilestring.share(sfzText);
    // The folders and counts came with the survey; the status may have become
    // the copy note since.
    if (r.surveyWritten) StaticText4()->setText(fromBytes(r.statusText));
    ListeMitSamples = std::move(r.copyList);
    instrumentFolder = r.instrumentFolder;
    instrumentRights = r.instrumentRights;
    // The run sets the option's state and caption, and clears its tick when
    // it ends disabled; otherwise the tick stays as the control holds it,
    // which is the user's when the menu command toggled it during the run
    // (the conversion that toggle queued reads it next).
    chkBoxCopySFZSamples()->setEnabled(r.copyOptionEnabled);
    chkBoxCopySFZSamples()->setText(fromBytes(r.copyOptionCaption));
    if (!r.copyOptionEnabled) chkBoxCopySFZSamples()->setChecked(false);  // from code: starts nothing

    // The preview makes text of the lines it shows.
    EditField2()->setUtf8Text(sfzText);
    if (CheckBoxCopySFZToClipboard()->isChecked()) platform::qt::setClipboardUtf8Text(sfzText);
}

void Window1::showNoInstrument() {
    ListeMitSamples.clear();
    instrumentFolder = {};
    instrumentRights = {};
    ListBox1()->clear();
    EditField2()->clear();
    textfilestring.clear();
    chkBoxCopySFZSamples()->setEnabled(false);
    chkBoxCopySFZSamples()->setChecked(false);
    chkBoxCopySFZSamples()->setText(QString::fromUtf8(conversion::kCopyCaption));
}

// ---- Option controls: each change converts again ----

void Window1::CheckBoxLoopInfos_Action(QCheckBox*) { ConversionCycle(); }
void Window1::chkBoxCopySFZSamples_Action(QCheckBox*) { ConversionCycle(); }
void Window1::RadioButton1_Action(QRadioButton*) { ConversionCycle(); }
void Window1::RadioButton2_Action(QRadioButton*) { ConversionCycle(); }
void Window1::RadioButton3_Action(QRadioButton*) { ConversionCycle(); }
void Window1::RadioButton4_Action(QRadioButton*) { ConversionCycle(); }
void Window1::PushButton1_Action(QPushButton*) { ConversionCycle(); }
void Window1::CheckBoxUsePitchKeycenter_Action(QCheckBox*) { ConversionCycle(); }

// The conversion reads the box itself.
void Window1::CheckBoxCopySFZToClipboard_Action(QCheckBox*) {}

// The box's title line comes from the application's name and version.
void Window1::btnAbout_Action(QPushButton*) { wndwAboutBox::instance(this)->ShowModal(); }

// ---- Inert handlers: the views and the read-only fields act on nothing,
// and the key handlers leave every key to the control ----

void Window1::FileName_Open(QLineEdit*) {}
bool Window1::FileName_KeyDown(QLineEdit*, const QString&) { return false; }
void Window1::ListBox1_Change(ListBox*) {}
bool Window1::EditField2_KeyDown(PlainTextView*, const QString&) { return false; }
bool Window1::EditField1_KeyDown(QLineEdit*, const QString&) { return false; }
bool Window1::EditField3_KeyDown(QLineEdit*, const QString&) { return false; }

}  // namespace ui
