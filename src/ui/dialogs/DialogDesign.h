#pragma once
// Design tables of the two small windows (wait window, about box) and the
// steps that turn a table into live widgets: the window's own values, then
// per control in tab order: create it and add it under its design name, set
// its picture, apply its design values. Binding a control's events is left
// to the window, which knows its handlers.
//
// The records follow the fields and meanings of the main window's design
// tables, so the two dialogs can be moved onto that construction procedure.

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <vector>

class QDialog;
class QFont;

namespace dialogs {

enum class ControlClass {
    Label,          // QLabel
    PushButton,     // QPushButton
    Separator,      // QFrame line, horizontal when wider than high
    ProgressWheel,  // QProgressBar in its busy form
    ImageWell,      // QLabel showing a picture centred, in a sunken frame
    Canvas,         // QLabel showing a backdrop picture from its top left
};

// Sides on which a control keeps its distance to the window's edge. The
// dialogs have a fixed size, so the locks are design data only.
enum Lock : unsigned { LockNone = 0, LockLeft = 1, LockTop = 2, LockRight = 4, LockBottom = 8 };

struct FontDesign {
    // "System" is the application's font; "Arial" is served by Liberation
    // Sans, which has its metrics.
    const char* name = "System";
    int size = 12;  // pixels, so the fixed geometry holds at any dpi
    bool bold = false;
};

enum class Align { Default, Left, Center };

struct ControlDesign {
    ControlClass cls;
    const char* name;
    int left, top, width, height;
    unsigned locks = LockNone;
    const char* caption = "";  // text of a label, caption of a button; CR breaks a line
    FontDesign font{};
    bool isDefault = false;  // push button: the window's default button
    bool multiline = false;  // label
    Align alignment = Align::Default;
    bool allowFocus = true;  // canvas: takes no keyboard focus when false
};

struct WindowDesign {
    int width = 0, height = 0;  // of the content area
    int type = 1;               // 1 movable modal dialog
    const char* title = "";
    bool hasCloseButton = false;
    bool hasMaximizeButton = false;
    bool hasMinimizeButton = false;
    bool resizeable = false;
    int defaultLocation = 0;  // 1 centred over the parent, 4 staggered
    std::vector<ControlDesign> controls{};
};

QFont designFont(const FontDesign& font);

// The window's own values: title, title-bar buttons, fixed size.
void applyWindowValues(QDialog* window, const WindowDesign& design);

// Creates the control of its design class inside `window`, registered under
// its design name (its object name). The window owns it.
QWidget* addControl(QWidget* window, const ControlDesign& design);

// The picture of an image well or the backdrop of a canvas. A null pixmap
// leaves the control empty.
void setPicture(QWidget* control, const QPixmap& picture);

// Applies the design values: place, size, caption, font, default button,
// alignment, line wrapping. Leaves a picture in place.
void applyControlValues(QWidget* control, const ControlDesign& design);

// The window's control of a design name, cast to its class; nothing when the
// name is unknown or the control is of another class.
template <class T>
T* controlByName(const QWidget* window, const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// Design texts break lines with CR; QLabel shows CR as nothing.
QString designText(const char* text);

}  // namespace dialogs
