// A binding table for the main window's design, checked as the window's own
// table is. As it stands it compiles; built with one of the faults below
// switched on, the check refuses it with its own message.
//   MISSPELLED_CONTROL   a row names "Filename" for FileName
//   ROWS_OUT_OF_ORDER    the rows of EditField1 and RadioButton3 swapped
//   MISSING_EVENT        the row of EditField3's KeyDown left out
#include "ui/main_window/Window1Design.h"

namespace {

namespace w = ui::window1;
using ui::Event;

constexpr ui::EventBinding kBindings[] = {
#ifdef MISSPELLED_CONTROL
    {"Filename", Event::Open},
#else
    {w::FileName, Event::Open},
#endif
    {w::FileName, Event::DropObject},
    {w::FileName, Event::KeyDown},
    {w::ListBox1, Event::Change},
    {w::EditField2, Event::KeyDown},
    {w::CheckBoxLoopInfos, Event::Action},
    {w::chkBoxCopySFZSamples, Event::Action},
    {w::LoadButton, Event::Action},
    {w::btn_Export, Event::Action},
    {w::btnAbout, Event::Action},
    {w::lstBoxFileList, Event::CellAction},
    {w::lstBoxFileList, Event::DoubleClick},
    {w::lstBoxFileList, Event::Change},
    {w::btn_Prev, Event::Action},
    {w::btn_Next, Event::Action},
    {w::btnIgnoreConvertedFiles, Event::Action},
    {w::RadioButton1, Event::Action},
    {w::RadioButton2, Event::Action},
#ifdef ROWS_OUT_OF_ORDER
    {w::EditField1, Event::KeyDown},
    {w::RadioButton3, Event::Action},
#else
    {w::RadioButton3, Event::Action},
    {w::EditField1, Event::KeyDown},
#endif
#ifndef MISSING_EVENT
    {w::EditField3, Event::KeyDown},
#endif
    {w::RadioButton4, Event::Action},
    {w::PushButton1, Event::Action},
    {w::CheckBoxCopySFZToClipboard, Event::Action},
    {w::CheckBoxUsePitchKeycenter, Event::Action},
};

static_assert(ui::checkBindings<w::kDesign, kBindings, w::kEvents>());

}  // namespace
