#pragma once
// The main window's design: its own values and its 29 controls in tab
// order, each design name defined once below and used by the design table,
// the binding table and the accessors alike. Rectangles are for the content
// area at its design size 876 x 595.
//
//   left column x 20..597 | rule x 609 | instrument folder column x 623..863
//   file name + Load (y 15), chunk listing and SFZ preview (y 45..412),
//   option row (y 417), button row (y 440); rule under both columns at
//   y 477; sample-path area y 490..584.

#include "ui/Design.h"

#include <iterator>

namespace ui::window1 {

// The controls' design names, in tab order.
QUORVEL_DESIGN_NAME(FileName);
QUORVEL_DESIGN_NAME(ListBox1);
QUORVEL_DESIGN_NAME(EditField2);
QUORVEL_DESIGN_NAME(StaticText1);
QUORVEL_DESIGN_NAME(StaticText2);
QUORVEL_DESIGN_NAME(CheckBoxLoopInfos);
QUORVEL_DESIGN_NAME(chkBoxCopySFZSamples);
QUORVEL_DESIGN_NAME(LoadButton);
QUORVEL_DESIGN_NAME(btn_Export);
QUORVEL_DESIGN_NAME(btnAbout);
QUORVEL_DESIGN_NAME(btn_AutoQuit);
QUORVEL_DESIGN_NAME(Separator1);
QUORVEL_DESIGN_NAME(lstBoxFileList);
QUORVEL_DESIGN_NAME(StaticText3);
QUORVEL_DESIGN_NAME(btn_Prev);
QUORVEL_DESIGN_NAME(btn_Next);
QUORVEL_DESIGN_NAME(btnIgnoreConvertedFiles);
QUORVEL_DESIGN_NAME(Separator2);
QUORVEL_DESIGN_NAME(RadioButton1);
QUORVEL_DESIGN_NAME(RadioButton2);
QUORVEL_DESIGN_NAME(RadioButton3);
QUORVEL_DESIGN_NAME(EditField1);
QUORVEL_DESIGN_NAME(EditField3);
QUORVEL_DESIGN_NAME(StaticText4);
QUORVEL_DESIGN_NAME(RadioButton4);
QUORVEL_DESIGN_NAME(EditField4);
QUORVEL_DESIGN_NAME(PushButton1);
QUORVEL_DESIGN_NAME(CheckBoxCopySFZToClipboard);
QUORVEL_DESIGN_NAME(CheckBoxUsePitchKeycenter);

namespace design_values {
using CC = ControlClass;
inline constexpr unsigned L = LockLeft, T = LockTop, R = LockRight, B = LockBottom;
inline constexpr FontDesign system12{};
inline constexpr FontDesign system12Bold{.bold = true};
inline constexpr FontDesign system10{.size = 10};
inline constexpr FontDesign copyOption12{.name = "Liberation Sans Narrow"};
}  // namespace design_values
using namespace design_values;

// The controls in tab order.
// clang-format off
inline constexpr ControlDesign kControls[] = {
    // Instrument view.
    {.cls = CC::TextField, .name = FileName, .left = 20, .top = 15, .width = 459, .height = 23,
     .locks = L | T | R, .font = system12Bold, .enabled = false, .accessibleName = "Instrument file"},
    {.cls = CC::Listbox, .name = ListBox1, .left = 20, .top = 60, .width = 577, .height = 163,
     .locks = L | R, .font = system10},
    {.cls = CC::TextArea, .name = EditField2, .left = 20, .top = 244, .width = 577, .height = 168,
     .locks = L | T | R | B, .font = system10, .readOnly = true, .hasHorizontalScrollbar = true,
     .alignment = Align::Left},
    {.cls = CC::Label, .name = StaticText1, .left = 20, .top = 45, .width = 100, .height = 15,
     .caption = "EXS Mapping", .font = system12, .labelFor = ListBox1},
    {.cls = CC::Label, .name = StaticText2, .left = 20, .top = 229, .width = 200, .height = 15,
     .caption = "SFZ Mapping Preview", .font = system12, .labelFor = EditField2},
    // Commands and options.
    {.cls = CC::CheckBox, .name = CheckBoxLoopInfos, .left = 20, .top = 417, .width = 120, .height = 20,
     .locks = L | B, .caption = "Include loop info", .value = true},
    // The copy option reaches to StaticText4 and is drawn narrow, so that
    // its caption with the missing count reads whole up to five digits.
    {.cls = CC::CheckBox, .name = chkBoxCopySFZSamples, .left = 152, .top = 490, .width = 293,
     .height = 20, .locks = L | R | B, .caption = "Copy samples to SFZ directory", .font = copyOption12,
     .enabled = false},
    {.cls = CC::PushButton, .name = LoadButton, .left = 491, .top = 15, .width = 106, .height = 22,
     .locks = T | R, .caption = "Load EXS", .font = system12Bold, .isDefault = true},
    {.cls = CC::PushButton, .name = btn_Export, .left = 20, .top = 440, .width = 510, .height = 22,
     .locks = L | R | B, .caption = "Export SFZ", .font = system12Bold},
    {.cls = CC::PushButton, .name = btnAbout, .left = 542, .top = 440, .width = 55, .height = 22,
     .locks = R | B, .caption = "About"},
    {.cls = CC::CheckBox, .name = btn_AutoQuit, .left = 456, .top = 417, .width = 137, .height = 20,
     .locks = R | B, .caption = "Quit after export..."},
    // Instrument folder column.
    {.cls = CC::Separator, .name = Separator1, .left = 609, .top = 15, .width = 2, .height = 451,
     .locks = T | R | B, .accessibleName = "Instrument folder column"},
    {.cls = CC::Listbox, .name = lstBoxFileList, .left = 623, .top = 36, .width = 240, .height = 376,
     .locks = T | R | B},
    {.cls = CC::Label, .name = StaticText3, .left = 623, .top = 15, .width = 141, .height = 19,
     .locks = T | R, .caption = "List View", .labelFor = lstBoxFileList},
    {.cls = CC::PushButton, .name = btn_Prev, .left = 623, .top = 440, .width = 103, .height = 22,
     .locks = R | B, .caption = "Previous"},
    {.cls = CC::PushButton, .name = btn_Next, .left = 760, .top = 440, .width = 103, .height = 22,
     .locks = R | B, .caption = "Next"},
    {.cls = CC::CheckBox, .name = btnIgnoreConvertedFiles, .left = 623, .top = 416, .width = 199,
     .height = 20, .locks = R | B, .caption = "Hide converted files"},
    // Sample-path area.
    {.cls = CC::Separator, .name = Separator2, .left = 20, .top = 477, .width = 843, .height = 1,
     .locks = L | R | B, .accessibleName = "Sample paths"},
    {.cls = CC::RadioButton, .name = RadioButton1, .left = 20, .top = 490, .width = 120, .height = 20,
     .locks = L | B, .caption = "...no path offset"},
    {.cls = CC::RadioButton, .name = RadioButton2, .left = 20, .top = 514, .width = 130, .height = 20,
     .locks = L | B, .caption = "...top folder", .value = true},
    {.cls = CC::RadioButton, .name = RadioButton3, .left = 20, .top = 538, .width = 130, .height = 20,
     .locks = L | B, .caption = "...full path"},
    {.cls = CC::TextField, .name = EditField1, .left = 151, .top = 514, .width = 712, .height = 22,
     .locks = L | R | B, .enabled = false, .readOnly = true, .accessibleName = "Top folder"},
    {.cls = CC::TextField, .name = EditField3, .left = 151, .top = 538, .width = 712, .height = 22,
     .locks = L | R | B, .enabled = false, .readOnly = true, .accessibleName = "Full path"},
    {.cls = CC::Label, .name = StaticText4, .left = 445, .top = 490, .width = 418, .height = 20,
     .locks = R | B},
    {.cls = CC::RadioButton, .name = RadioButton4, .left = 20, .top = 562, .width = 130, .height = 20,
     .locks = L | B, .caption = "...free text"},
    {.cls = CC::TextField, .name = EditField4, .left = 151, .top = 562, .width = 629, .height = 22,
     .locks = L | R | B, .accessibleName = "Free text path"},
    {.cls = CC::PushButton, .name = PushButton1, .left = 787, .top = 562, .width = 76, .height = 22,
     .locks = R | B, .caption = "refresh"},
    // The option row's middle check boxes come last in the tab order.
    {.cls = CC::CheckBox, .name = CheckBoxCopySFZToClipboard, .left = 152, .top = 417, .width = 132,
     .height = 20, .locks = L | B, .caption = "Copy to clipboard", .value = true},
    {.cls = CC::CheckBox, .name = CheckBoxUsePitchKeycenter, .left = 296, .top = 417, .width = 148,
     .height = 20, .locks = L | B, .caption = "Use pitch_keycenter=", .value = true},
};
// clang-format on

// The window's own values.
inline constexpr WindowDesign kDesign{
    .width = 876,
    .height = 595,
    .minimumWidth = 876,
    .minimumHeight = 500,
    .maximumWidth = 32000,
    .maximumHeight = 32000,
    .type = 0,
    .title = "Quorvel",
    .hasCloseButton = true,
    .hasMaximizeButton = true,
    .hasMinimizeButton = true,
    .hasFullScreenButton = false,
    .resizeable = true,
    .composite = false,
    .macProcID = 0,
    .fullScreen = false,
    .defaultLocation = 0,
    .visible = true,
    .hasBackgroundColor = false,
    .backgroundColor = 0xFFFFFFFFu,
    .menuBarVisible = true,
    .liveResize = true,
    .controls = kControls,
    .radioGroupName = "Sample paths",
};

// The 25 events the window binds, by control and event: the binding table
// (Window1::CreateControls) must bind exactly these.
inline constexpr BoundEvent kEvents[] = {
    {FileName, Event::Open},
    {FileName, Event::DropObject},
    {FileName, Event::KeyDown},
    {ListBox1, Event::Change},
    {EditField2, Event::KeyDown},
    {CheckBoxLoopInfos, Event::Action},
    {chkBoxCopySFZSamples, Event::Action},
    {LoadButton, Event::Action},
    {btn_Export, Event::Action},
    {btnAbout, Event::Action},
    {lstBoxFileList, Event::CellAction},
    {lstBoxFileList, Event::DoubleClick},
    {lstBoxFileList, Event::Change},
    {btn_Prev, Event::Action},
    {btn_Next, Event::Action},
    {btnIgnoreConvertedFiles, Event::Action},
    {RadioButton1, Event::Action},
    {RadioButton2, Event::Action},
    {RadioButton3, Event::Action},
    {EditField1, Event::KeyDown},
    {EditField3, Event::KeyDown},
    {RadioButton4, Event::Action},
    {PushButton1, Event::Action},
    {CheckBoxCopySFZToClipboard, Event::Action},
    {CheckBoxUsePitchKeycenter, Event::Action},
};
static_assert(std::size(kEvents) == 25 && std::size(kControls) == 29);

}  // namespace ui::window1
