// (No include guard: included once for each variant of the sample.)
// A binding table and menu actions for the main window's design, checked as
// the window's own are, with handlers named and typed as the window's, in
// the namespace sample::BINDING_SAMPLE. As it stands it compiles
// (binding_table.cpp); with one of the faults below switched on, the check
// refuses it with its own message (binding_faults.cpp, one variant each).
//   MISSPELLED_CONTROL   a handler named for "Filename", not FileName
//   ROWS_OUT_OF_ORDER    the rows of EditField1 and RadioButton3 swapped
//   MISSING_EVENT        the row of EditField3's KeyDown left out
//   CROSSED_HANDLER      btn_Prev's row made from btn_Next's handler (a row
//                        names its control only through its handler)
//   WRONG_CONTROL_CLASS  btn_Next's handler takes a check box, the design
//                        makes a push button
//   THIRD_MENU_UNBOUND   the menu bar's tables and a third one whose item no
//                        menu action binds
//   ACTION_FOR_NO_ITEM   a menu action for the quit item, which runs no
//                        window's code
// Each check that fails names the row it fails on; the compile tests look
// for the message and that name.
#include "appshared/MenuBar1.h"
#include "ui/DesignTable.h"
#include "ui/ListBox.h"
#include "ui/PlainTextView.h"
#include "ui/main_window/Window1Design.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

#include <span>

namespace sample::BINDING_SAMPLE {

using ui::ListBox;
using ui::PlainTextView;

class Handlers : public QObject {
public:
#ifdef MISSPELLED_CONTROL
    void Filename_Open(QLineEdit*) {}
#else
    void FileName_Open(QLineEdit*) {}
#endif
    void FileName_DropObject(QLineEdit*, QDropEvent*, int) {}
    bool FileName_KeyDown(QLineEdit*, const QString&) { return false; }
    void ListBox1_Change(ListBox*) {}
    bool EditField2_KeyDown(PlainTextView*, const QString&) { return false; }
    void CheckBoxLoopInfos_Action(QCheckBox*) {}
    void chkBoxCopySFZSamples_Action(QCheckBox*) {}
    void LoadButton_Action(QPushButton*) {}
    void btn_Export_Action(QPushButton*) {}
    void btnAbout_Action(QPushButton*) {}
    void lstBoxFileList_CellAction(ListBox*, int, int) {}
    void lstBoxFileList_DoubleClick(ListBox*) {}
    void lstBoxFileList_Change(ListBox*) {}
    void btn_Prev_Action(QPushButton*) {}
#ifdef WRONG_CONTROL_CLASS
    void btn_Next_Action(QCheckBox*) {}
#else
    void btn_Next_Action(QPushButton*) {}
#endif
    void btnIgnoreConvertedFiles_Action(QCheckBox*) {}
    void RadioButton1_Action(QRadioButton*) {}
    void RadioButton2_Action(QRadioButton*) {}
    void RadioButton3_Action(QRadioButton*) {}
    bool EditField1_KeyDown(QLineEdit*, const QString&) { return false; }
    bool EditField3_KeyDown(QLineEdit*, const QString&) { return false; }
    void RadioButton4_Action(QRadioButton*) {}
    void PushButton1_Action(QPushButton*) {}
    void CheckBoxCopySFZToClipboard_Action(QCheckBox*) {}
    void CheckBoxUsePitchKeycenter_Action(QCheckBox*) {}

    bool FileOpenEXS24file_Action() { return true; }
    bool FileLoadnextfile_Action() { return true; }
    bool FileLoadpreviousfile_Action() { return true; }
    bool FileExportSFZfile_Action() { return true; }
    bool FileAboutQuorvel_Action() { return true; }
    bool SettingsHideconvertedfiles_Action() { return true; }
    bool SettingsIncludeloopinfo_Action() { return true; }
    bool SettingsQuitafterexport_Action() { return true; }
    bool SettingsCopysamplestoSFZdirectory_Action() { return true; }
    bool SettingsCopySFZtexttoclipboard_Action() { return true; }
    bool SettingsOpenOrvaline_Action() { return true; }
    bool FileQuit_Action() { return true; }
};

using H = Handlers;
using ui::on;

constexpr ui::EventBinding kBindings[] = {
#ifdef MISSPELLED_CONTROL
    on<&H::Filename_Open>(),
#else
    on<&H::FileName_Open>(),
#endif
    on<&H::FileName_DropObject>(),
    on<&H::FileName_KeyDown>(),
    on<&H::ListBox1_Change>(),
    on<&H::EditField2_KeyDown>(),
    on<&H::CheckBoxLoopInfos_Action>(),
    on<&H::chkBoxCopySFZSamples_Action>(),
    on<&H::LoadButton_Action>(),
    on<&H::btn_Export_Action>(),
    on<&H::btnAbout_Action>(),
    on<&H::lstBoxFileList_CellAction>(),
    on<&H::lstBoxFileList_DoubleClick>(),
    on<&H::lstBoxFileList_Change>(),
#ifdef CROSSED_HANDLER
    on<&H::btn_Next_Action>(),
#else
    on<&H::btn_Prev_Action>(),
#endif
    on<&H::btn_Next_Action>(),
    on<&H::btnIgnoreConvertedFiles_Action>(),
    on<&H::RadioButton1_Action>(),
    on<&H::RadioButton2_Action>(),
#ifdef ROWS_OUT_OF_ORDER
    on<&H::EditField1_KeyDown>(),
    on<&H::RadioButton3_Action>(),
#else
    on<&H::RadioButton3_Action>(),
    on<&H::EditField1_KeyDown>(),
#endif
#ifndef MISSING_EVENT
    on<&H::EditField3_KeyDown>(),
#endif
    on<&H::RadioButton4_Action>(),
    on<&H::PushButton1_Action>(),
    on<&H::CheckBoxCopySFZToClipboard_Action>(),
    on<&H::CheckBoxUsePitchKeycenter_Action>(),
};

static_assert(ui::checkBindings<ui::window1::kDesign, kBindings, ui::window1::kEvents>());

constexpr ui::MenuBinding kMenuActions[] = {
    ui::menuAction<&H::FileOpenEXS24file_Action>(),
    ui::menuAction<&H::FileLoadnextfile_Action>(),
    ui::menuAction<&H::FileLoadpreviousfile_Action>(),
    ui::menuAction<&H::FileExportSFZfile_Action>(),
    ui::menuAction<&H::FileAboutQuorvel_Action>(),
    ui::menuAction<&H::SettingsHideconvertedfiles_Action>(),
    ui::menuAction<&H::SettingsIncludeloopinfo_Action>(),
    ui::menuAction<&H::SettingsQuitafterexport_Action>(),
    ui::menuAction<&H::SettingsCopysamplestoSFZdirectory_Action>(),
    ui::menuAction<&H::SettingsCopySFZtexttoclipboard_Action>(),
    ui::menuAction<&H::SettingsOpenOrvaline_Action>(),
#ifdef ACTION_FOR_NO_ITEM
    ui::menuAction<&H::FileQuit_Action>(),
#endif
};

#ifdef THIRD_MENU_UNBOUND
using Entry = app::MenuBar1::EntryDesign;
using Kind = app::MenuBar1::Kind;
QUORVEL_DESIGN_NAME(HelpMenu);
QUORVEL_DESIGN_NAME(HelpShowManual);
constexpr Entry kHelpMenuDesign[] = {
    {Kind::TopMenu, HelpMenu, "Help", nullptr},
    {Kind::Item, HelpShowManual, "Show manual", ""},
};
constexpr std::span<const Entry> kMenus[] = {app::kMenuBarDesign[0], app::kMenuBarDesign[1], kHelpMenuDesign};
static_assert(app::checkMenuBindings<kMenus, kMenuActions>());
#else
static_assert(app::checkMenuBindings<app::kMenuBarDesign, kMenuActions>());
#endif

}  // namespace sample::BINDING_SAMPLE
