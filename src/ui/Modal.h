#pragma once
// Every modal box of the windows runs through here: the message boxes, the
// open dialog and the about box. Normally the user answers the box; a test
// puts an answerer in place that gets the box, ready but not shown, and
// gives its result (for an open dialog it first picks a file with
// selectFile), so window tests need no timers that hunt for open boxes.

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace ui {

using ModalAnswerer = std::function<int(QDialog& box)>;

// test-seam: puts `answerer` in place (an empty one gives the boxes back to
// the user); gives the one it replaces.
ModalAnswerer setModalAnswerer(ModalAnswerer answerer);

// Runs `box` modally and gives its result: QDialog::exec, or the answerer's
// result when one is in place. Each time the box is shown it stands for the
// open wait window, while one is on screen, and comes up in front of it.
int execModal(QDialog& box);

// A message box over `parent` with an OK button, run through execModal.
// The texts are shown as plain text: a file name with "<b>" in it shows
// those characters.
void showMessage(QWidget* parent, const QString& title, const QString& text, bool warning = false);

}  // namespace ui
