#pragma once
// The main window. Built from its design table (Window1Design.h) by the
// common construction of ui/DesignTable.h: the shared menu bar and the
// window's own values first (`Layout`), then the 29 controls in tab order
// with their events bound to the handlers below (`CreateControls`), then the
// eleven menu actions bound to the menu items of their names
// (`AddMenuHandlers`). Handlers and menu actions are private: they are
// reached through their controls and menu items only.
// Once it is built, `shared()` runs the opening handler `Event_Open`.
//
// There is one main window, reached through `Window1::shared()`, which makes
// it on first use. Controls are reached by their design names through the
// accessors, which look the control up on every call.

#include "conversion/ConversionRun.h"
#include "platform/FileItem.h"
#include "ui/DesignTable.h"
#include "ui/ListBox.h"
#include "ui/PlainTextView.h"
#include "ui/SharedText.h"
#include "ui/WorkQueue.h"
#include "ui/main_window/Window1Design.h"

#include <QAction>
#include <QCheckBox>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace model {
struct FolderListing;
}

namespace ui {

// The companion application's identifier: its desktop entry is
// "<identifier>.desktop".
inline constexpr const char* kCompanionBundleID = "org.example.Orvaline";

class Window1 : public QMainWindow {
    Q_OBJECT
public:
    // The one main window, made (and opened) on the first call.
    static Window1* shared();
    // The main window when one exists, else nullptr; makes none.
    static Window1* existing();
    ~Window1() override;

    // The SFZ text of the last conversion ("text file string").
    SharedText textfilestring;
    // "List with samples": the sample files to copy on export, one path per
    // written region.
    std::vector<std::string> ListeMitSamples;
    // The folder the last conversion read the instrument through: the
    // export writes only into that very folder.
    platform::BirthIdentity instrumentFolder;
    // Who may read the instrument it read: the SFZ file is no more open.
    platform::ReadRights instrumentRights;
    // "fllist" = the instrument folder list: file names of the instruments
    // listed just above and just after the current one in it ("" when there
    // is none).
    std::string fllist_PreviousFilename;
    std::string fllist_NextFilename;

    DesignSurface* surface() const { return surface_; }  // test-seam

    // Control accessors, in tab order. Nothing in the program calls those
    // marked at the end of their line.
    QLineEdit* FileName() const;
    ListBox* ListBox1() const;          // chunk listing of the instrument ("EXS Mapping")
    PlainTextView* EditField2() const;  // SFZ preview ("SFZ Mapping Preview")
    QLabel* StaticText1() const;        // caption "EXS Mapping" above the chunk listing; kept-for-design
    QLabel* StaticText2() const;        // caption "SFZ Mapping Preview" above the preview; kept-for-design
    QCheckBox* CheckBoxLoopInfos() const;
    QCheckBox* chkBoxCopySFZSamples() const;
    QPushButton* LoadButton() const;
    QPushButton* btn_Export() const;
    QPushButton* btnAbout() const;    // kept-for-design
    QCheckBox* btn_AutoQuit() const;  // "Quit after export..." (a check box)
    QFrame* Separator1() const;       // line left of the instrument folder column; kept-for-design
    ListBox* lstBoxFileList() const;  // instrument folder list
    QLabel* StaticText3() const;      // caption "List View" above the folder list; kept-for-design
    QPushButton* btn_Prev() const;
    QPushButton* btn_Next() const;
    QCheckBox* btnIgnoreConvertedFiles() const;  // "Hide converted files" (a check box)
    QFrame* Separator2() const;                  // line above the sample path options; kept-for-design
    QRadioButton* RadioButton1() const;          // sample paths "...no path offset"
    QRadioButton* RadioButton2() const;          // sample paths "...top folder"
    QRadioButton* RadioButton3() const;          // sample paths "...full path"
    QLineEdit* EditField1() const;               // top sample folder (read-only)
    QLineEdit* EditField3() const;               // full sample path (read-only)
    QLabel* StaticText4() const;                 // status: samples found and missing, or where they are copied
    QRadioButton* RadioButton4() const;          // sample paths "...free text"
    QLineEdit* EditField4() const;               // the free-text sample folder
    QPushButton* PushButton1() const;            // the "refresh" button: converts again; kept-for-design
    QCheckBox* CheckBoxCopySFZToClipboard() const;
    QCheckBox* CheckBoxUsePitchKeycenter() const;

    // Menu item accessors: the item of that name in the window's menu bar
    // (the shared one), searched at every call, top menus included. Throws
    // DesignError when the window has no menu bar or no such item.
    // kept-for-design: nothing in the program calls them (the window reaches its
    // items through MenuBar1); the tests do.
    QAction* SettingsMenu() const;
    QAction* SettingsOpenOrvaline() const;
    QAction* UntitledSeparator2() const;  // separator above "Open Orvaline"
    QAction* SettingsCopysamplestoSFZdirectory() const;
    QAction* SettingsQuitafterexport() const;
    QAction* SettingsIncludeloopinfo() const;
    QAction* SettingsHideconvertedfiles() const;
    QAction* SettingsCopySFZtexttoclipboard() const;
    QAction* FileMenu() const;
    QAction* FileAboutQuorvel() const;
    QAction* FileQuit() const;
    QAction* UntitledSeparator1() const;  // separator above "Exit"
    QAction* FileExportSFZfile() const;
    QAction* UntitledSeparator0() const;  // separator above "Export SFZ file"
    QAction* FileLoadpreviousfile() const;
    QAction* FileLoadnextfile() const;
    QAction* UntitledSeparator() const;  // separator below "Open EXS24 file"
    QAction* FileOpenEXS24file() const;

    // Work methods.
    void DoTheConversion();
    // "Input possible": enter (false) or leave (true) the busy state.
    void EingabeMoeglich(bool inputPossible);
    // "Fill the file list": refill the instrument folder list from `folder`.
    void FuelleFileListe(const platform::FileItem& folder);
    void DropFileOnWindow(QDropEvent* drop);
    // Busy state on, DoTheConversion, busy state off; the busy state is left
    // also when the conversion fails. A run that took away a copy tick its
    // text was written for is followed by one more. Runs in the window's
    // work queue, as `runWhenIdle` does; a cycle that would wait right behind
    // another waiting cycle is that cycle (both read the controls when they
    // start, so the first would show nothing).
    void ConversionCycle();
    // "Is there an SFZ file for this?"
    // While "Hide converted files" is ticked: whether `folder` holds the SFZ
    // file of the instrument file `fileName` (its name in lower case without
    // the final ".exs", then ".sfz"). Going through the folder's entries, in
    // any letter case, as the folder list hides it.
    // kept-for-design: nothing in the program calls either of the two; the folder
    // list hides converted files through model::ListInstrumentFolder.
    bool GibtEsHierzuSFZFile(const platform::FileItem& folder, const std::string& fileName);
    // The same by one test of existence of that name's path: the file
    // system's own rule of letter case decides.
    bool GibtEsHierzuSFZFile_Fast(const platform::FileItem& folder, const std::string& fileName);

    // The window's work never nests. Conversion cycles, loads, refills of the
    // folder list (and anything else that must not run inside them) go
    // through here: `work` runs at once when no such work runs; otherwise it
    // waits and runs right after the running work, in arrival order. A
    // failure inside `work` is logged and ends that work only.
    void runWhenIdle(const char* where, std::function<void()> work);
    // The same for callers outside the window; runs at once when there is
    // no main window.
    static void whenIdle(const char* where, std::function<void()> work);
    // Whether work of the window's queue (`runWhenIdle`, a conversion
    // cycle) is running.
    bool isWorking() const { return work_.working(); }  // test-seam
    // Whether a quit taken during the window's work has quit the
    // application: a window that was not shown yet then stays hidden.
    bool quitAfterWorkCalled() const { return work_.quitCalled(); }
    // One pass of the event loop inside long work (the conversion's at most
    // once per pass interval, the export's at most once per kPassIntervalMs
    // during the copy): draws the window and dispatches what is pending, user
    // input included.
    void pendingEventPass();
    // The least time between two passes of a conversion, in milliseconds
    // (kPassIntervalMs unless set; 0 makes a pass at every call of the
    // engine's hooks).
    void setPassInterval(qint64 milliseconds) { work_.setPassInterval(milliseconds); }  // test-seam
    // "Handle keyboard input": the one-letter command dispatcher.
    // The one-letter commands of the menu: pushes the button or toggles the
    // check box of the letter ("q", "h", "o", "p", "n", "c", "i", "e", any
    // letter case) when that control is enabled; anything else does nothing.
    void BehandleTastaturEingaben(const QString& letter);
    // Copies a sample file, or a folder with everything in it, into the
    // folder `destinationFolder`; false when anything could not be copied.
    // kept-for-design: nothing in the program calls it; the export copies through
    // conversion::exportInstrument.
    bool CopyFileOrFolder(const platform::FileItem& source, const platform::FileItem& destinationFolder);

    // The file type whose files may be dropped on the window ("" none).
    const std::string& acceptedFileType() const { return acceptedFileType_; }  // test-seam

    // How many conversion cycles this window has started.
    int conversionCycles() const { return conversionCycles_; }  // test-seam

private:
    // Control handlers, bound to the control events in `CreateControls`.
    void FileName_Open(QLineEdit* control);
    void FileName_DropObject(QLineEdit* control, QDropEvent* drop, int action);
    bool FileName_KeyDown(QLineEdit* control, const QString& key);
    void ListBox1_Change(ui::ListBox* control);
    bool EditField2_KeyDown(ui::PlainTextView* control, const QString& key);
    void CheckBoxLoopInfos_Action(QCheckBox* control);
    void chkBoxCopySFZSamples_Action(QCheckBox* control);
    void LoadButton_Action(QPushButton* control);
    void btn_Export_Action(QPushButton* control);
    void btnAbout_Action(QPushButton* control);
    void lstBoxFileList_CellAction(ui::ListBox* control, int row, int column);
    void lstBoxFileList_DoubleClick(ui::ListBox* control);
    void lstBoxFileList_Change(ui::ListBox* control);
    void btn_Prev_Action(QPushButton* control);
    void btn_Next_Action(QPushButton* control);
    void btnIgnoreConvertedFiles_Action(QCheckBox* control);
    void RadioButton1_Action(QRadioButton* control);
    void RadioButton2_Action(QRadioButton* control);
    void RadioButton3_Action(QRadioButton* control);
    bool EditField1_KeyDown(QLineEdit* control, const QString& key);
    bool EditField3_KeyDown(QLineEdit* control, const QString& key);
    void RadioButton4_Action(QRadioButton* control);
    void PushButton1_Action(QPushButton* control);
    void CheckBoxCopySFZToClipboard_Action(QCheckBox* control);
    void CheckBoxUsePitchKeycenter_Action(QCheckBox* control);

    // Menu actions, bound to their menu items in `AddMenuHandlers`; each
    // answers true.
    bool FileOpenEXS24file_Action();
    bool FileLoadnextfile_Action();
    bool FileLoadpreviousfile_Action();
    bool FileExportSFZfile_Action();
    bool FileAboutQuorvel_Action();
    bool SettingsHideconvertedfiles_Action();
    bool SettingsIncludeloopinfo_Action();
    bool SettingsQuitafterexport_Action();
    bool SettingsCopysamplestoSFZdirectory_Action();
    bool SettingsCopySFZtexttoclipboard_Action();
    bool SettingsOpenOrvaline_Action();

    // The window's own events.
    void Event_Open();
    void Event_Close();
    bool Event_KeyDown(const QString& key);
    void Event_DropObject(QDropEvent* drop, int action);
    void Event_Maximize();
    void Event_EnableMenuItems();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Holds back the application's quit request while work runs.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Window1();
    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    bool acceptsDrop(const QMimeData* data) const;
    // The instrument file a drop loads: the first dropped item, when it is
    // an existing file (no folder) whose name ends with ".exs" in any letter
    // case, blanks after it allowed.
    std::optional<platform::FileItem> droppedInstrument(const QMimeData* mime) const;

    // Conversion cycle and loads, run inside the work queue: `cycleNow` is
    // one cycle (`runCycle`), and its follow-up when the run took away a
    // copy tick that its text was written for.
    void cycleNow();
    void runCycle();
    conversion::ConversionOptions conversionOptions() const;
    // The pieces of DoTheConversion: the views emptied for a new run, the
    // engine's hooks, and the result shown (a converted one, or none).
    void startRun(const platform::FileItem& instrument);
    conversion::ConversionHooks conversionHooks();
    void showConversion(conversion::ConversionResult&& r);
    void showNoInstrument();
    void loadFromFolderList(const platform::FileItem& folder, const std::string& fileName);
    void loadNeighbour(bool next);
    // The two halves of EingabeMoeglich: the busy state entered (the wait
    // window up, the five controls off, one pass) and left (unless work
    // waits: one pass that paints nothing, the wait window closed, the
    // controls on, the focus back, one pass).
    void enterBusyState();
    void leaveBusyState();
    // After the busy state: the focus back where the busy state took it from.
    void restoreFocusAfterBusy();

    // The work queue, the quit after work, the pacing of the conversion's
    // passes and the memory hand-back. A quit (Ctrl+Q, File > Exit, closing
    // the window) that comes while work runs ends a conversion at its next
    // pass, showing nothing; other work (the export's sample copy) runs to
    // its end. The application quits once that work has returned, and
    // nothing that waited for it runs.
    WorkQueue work_;
    // While the busy state lasts: the control that had the keyboard focus
    // when it began (null when the user moved the focus during it); the busy
    // state disables controls, and a disabled control hands the focus on.
    std::optional<QPointer<QWidget>> focusBeforeBusy_;
    // The window went minimised after the open wait window did: the window
    // manager took it down with that one.
    bool minimisedWithWaitWindow_ = false;

    // In a run that follows another in the same busy state: holds this
    // window's paints until the run's listing is shown (or the busy state
    // is left), so the views emptied between the two runs are never drawn.
    std::unique_ptr<QObject> paintsHeldUntilListing_;

    // The last run cleared a copy tick that its text was written for; the
    // run under way is that follow-up.
    bool textWantsFollowUp_ = false;
    bool followUpRun_ = false;

    DesignSurface* surface_ = nullptr;
    // Answers Copy to the drag source for every drag the window accepts.
    QObject* copyAnswer_ = nullptr;
    std::string acceptedFileType_;
    int conversionCycles_ = 0;
    // What the folder list shows: the rows' real file names.
    std::shared_ptr<const model::FolderListing> folderListing_;
};

}  // namespace ui
