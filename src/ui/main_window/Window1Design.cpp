// The main window's design: its own values and its 29 controls in tab
// order. Rectangles are for the content area at its design size 876 x 595.
//
//   left column x 20..597 | rule x 609 | instrument folder column x 623..863
//   file name + Load (y 15), chunk listing and SFZ preview (y 45..412),
//   option row (y 417), button row (y 440); rule under both columns at
//   y 477; sample-path area y 490..584.

#include "ui/main_window/Window1.h"

namespace ui {
namespace {

using CC = ControlClass;
// One-letter aliases for the four lock flags, so that each control's .locks in the table below can
// be written as a bitwise OR such as L | T | R.
constexpr unsigned L = LockLeft, T = LockTop, R = LockRight, B = LockBottom;

// Builds the whole design by value: first the window's own fields, then the control list in tab
// order. Its only caller is window1Design, which keeps the result.
WindowDesign makeDesign() {
    WindowDesign w;
    // The design size is the size of the content area that all control rectangles are placed in.
    // The rightmost edge is 623 + 240 = 863, which leaves 13 to the right. The lowest edge is 562
    // + 22 = 584, which leaves 11 below.
    w.width = 876;
    w.height = 595;
    // The minimum width equals the design width of 876, so the window never gets narrower than its
    // layout. The minimum height of 500 lets it shrink by up to 95 below its design height of 595.
    w.minimumWidth = 876;
    w.minimumHeight = 500;
    // The maximum of 32000 applies to both sides, so in practice the window can grow as large as
    // wanted.
    w.maximumWidth = 32000;
    w.maximumHeight = 32000;
    w.type = 0;
    w.title = "Quorvel";
    w.hasCloseButton = true;
    w.hasMaximizeButton = true;
    w.hasMinimizeButton = true;
    w.hasFullScreenButton = false;
    w.resizeable = true;
    w.composite = false;
    w.macProcID = 0;
    w.fullScreen = false;
    w.defaultLocation = 0;
    w.visible = true;
    w.hasBackgroundColor = false;
    w.backgroundColor = 0xFFFFFFFFu;
    w.menuBarVisible = true;
    w.liveResize = true;

    // Each named font differs from a default-built FontDesign in a single field: bold, a size of
    // 10, or a face name. A control's .font picks one of them.
    const FontDesign system12{};
    const FontDesign system12Bold{.bold = true};
    const FontDesign system10{.size = 10};
    // The narrow face is used only by chkBoxCopySFZSamples. Its caption has to fit within the 293
    // pixels that reach to StaticText4 at x 445.
    const FontDesign copyOption12{.name = "Liberation Sans Narrow"};

    // clang-format off
    w.controls = {
        // Instrument view.
        {.cls = CC::TextField, .name = "FileName", .left = 20, .top = 15, .width = 459, .height = 23,
         .locks = L | T | R, .font = system12Bold, .enabled = false},
        {.cls = CC::Listbox, .name = "ListBox1", .left = 20, .top = 60, .width = 577, .height = 163,
         .locks = L | R, .font = system10},
        {.cls = CC::TextArea, .name = "EditField2", .left = 20, .top = 244, .width = 577, .height = 168,
         .locks = L | T | R | B, .font = system10, .readOnly = true, .hasHorizontalScrollbar = true,
         .alignment = Align::Left},
        {.cls = CC::Label, .name = "StaticText1", .left = 20, .top = 45, .width = 100, .height = 15,
         .caption = "EXS Mapping", .font = system12},
        {.cls = CC::Label, .name = "StaticText2", .left = 20, .top = 229, .width = 200, .height = 15,
         .caption = "SFZ Mapping Preview", .font = system12},
        // Commands and options.
        {.cls = CC::CheckBox, .name = "CheckBoxLoopInfos", .left = 20, .top = 417, .width = 120, .height = 20,
         .locks = L | B, .caption = "Include loop info", .value = true},
        // The copy option reaches to StaticText4 and is drawn narrow, so that
        // its caption with the missing count reads whole up to five digits.
        {.cls = CC::CheckBox, .name = "chkBoxCopySFZSamples", .left = 152, .top = 490, .width = 293,
         .height = 20, .locks = L | R | B, .caption = "Copy samples to SFZ directory", .font = copyOption12,
         .enabled = false},
        {.cls = CC::PushButton, .name = "LoadButton", .left = 491, .top = 15, .width = 106, .height = 22,
         .locks = T | R, .caption = "Load EXS", .font = system12Bold, .isDefault = true},
        {.cls = CC::PushButton, .name = "btn_Export", .left = 20, .top = 440, .width = 510, .height = 22,
         .locks = L | R | B, .caption = "Export SFZ", .font = system12Bold},
        {.cls = CC::PushButton, .name = "btnAbout", .left = 542, .top = 440, .width = 55, .height = 22,
         .locks = R | B, .caption = "About"},
        {.cls = CC::CheckBox, .name = "btn_AutoQuit", .left = 456, .top = 417, .width = 137, .height = 20,
         .locks = R | B, .caption = "Quit after export..."},
        // Instrument folder column.
        {.cls = CC::Separator, .name = "Separator1", .left = 609, .top = 15, .width = 2, .height = 451,
         .locks = T | R | B},
        {.cls = CC::Listbox, .name = "lstBoxFileList", .left = 623, .top = 36, .width = 240, .height = 376,
         .locks = T | R | B},
        {.cls = CC::Label, .name = "StaticText3", .left = 623, .top = 15, .width = 141, .height = 19,
         .locks = T | R, .caption = "List View"},
        {.cls = CC::PushButton, .name = "btn_Prev", .left = 623, .top = 440, .width = 103, .height = 22,
         .locks = R | B, .caption = "Previous"},
        {.cls = CC::PushButton, .name = "btn_Next", .left = 760, .top = 440, .width = 103, .height = 22,
         .locks = R | B, .caption = "Next"},
        {.cls = CC::CheckBox, .name = "btnIgnoreConvertedFiles", .left = 623, .top = 416, .width = 199,
         .height = 20, .locks = R | B, .caption = "Hide converted files"},
        // Sample-path area.
        {.cls = CC::Separator, .name = "Separator2", .left = 20, .top = 477, .width = 843, .height = 1,
         .locks = L | R | B},
        {.cls = CC::RadioButton, .name = "RadioButton1", .left = 20, .top = 490, .width = 120, .height = 20,
         .locks = L | B, .caption = "...no path offset"},
        {.cls = CC::RadioButton, .name = "RadioButton2", .left = 20, .top = 514, .width = 130, .height = 20,
         .locks = L | B, .caption = "...top folder", .value = true},
        {.cls = CC::RadioButton, .name = "RadioButton3", .left = 20, .top = 538, .width = 130, .height = 20,
         .locks = L | B, .caption = "...full path"},
        {.cls = CC::TextField, .name = "EditField1", .left = 151, .top = 514, .width = 712, .height = 22,
         .locks = L | R | B, .enabled = false, .readOnly = true},
        {.cls = CC::TextField, .name = "EditField3", .left = 151, .top = 538, .width = 712, .height = 22,
         .locks = L | R | B, .enabled = false, .readOnly = true},
        {.cls = CC::Label, .name = "StaticText4", .left = 445, .top = 490, .width = 418, .height = 20,
         .locks = R | B},
        {.cls = CC::RadioButton, .name = "RadioButton4", .left = 20, .top = 562, .width = 130, .height = 20,
         .locks = L | B, .caption = "...free text"},
        {.cls = CC::TextField, .name = "EditField4", .left = 151, .top = 562, .width = 629, .height = 22,
         .locks = L | R | B},
        {.cls = CC::PushButton, .name = "PushButton1", .left = 787, .top = 562, .width = 76, .height = 22,
         .locks = R | B, .caption = "refresh"},
        // The option row's middle check boxes come last in the tab order.
        {.cls = CC::CheckBox, .name = "CheckBoxCopySFZToClipboard", .left = 152, .top = 417, .width = 132,
         .height = 20, .locks = L | B, .caption = "Copy to clipboard", .value = true},
        {.cls = CC::CheckBox, .name = "CheckBoxUsePitchKeycenter", .left = 296, .top = 417, .width = 148,
         .height = 20, .locks = L | B, .caption = "Use pitch_keycenter=", .value = true},
    };
    // clang-format on
    return w;
}

}  // namespace

// Returns the one shared design. Every caller gets a reference to the same object, and that object
// lives until the program ends.
const WindowDesign& window1Design() {
    // A function-local static is built on the first call only, and the language makes that first
    // build thread-safe. Later calls skip makeDesign and return the stored design.
    static const WindowDesign design = makeDesign();
    return design;
}

}  // namespace ui
