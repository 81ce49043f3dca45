#pragma once
// What assistive technology hears of the controls a design makes, beyond
// Qt's own: a frame drawn as a line is a separator, a progress bar without a
// range is busy, a field that only shows a value can be neither typed in
// nor moved to, and radio buttons stand in a named group.

#include <QLineEdit>
#include <QRect>
#include <QWidget>

namespace ui {

// Installs, once, the accessibility interfaces of the classes below and of
// QFrame and QProgressBar. DesignSurface does it before it makes controls.
void installControlAccessibility();

// A text field that only shows a value: read-only, out of the focus chain,
// and heard as read-only text that takes no focus.
class DisplayField : public QLineEdit {
    Q_OBJECT
public:
    explicit DisplayField(QWidget* parent = nullptr);

    // Where the character at `offset` is drawn, in the field's coordinates
    // (empty past the text's end).
    QRect characterRect(int offset) const;
};

// The invisible container of a group of controls, heard as a group by its
// accessible name around its members. It covers its parent's whole area, so
// its members keep their places in the parent's coordinates, and it takes
// input and draws only where a member lies: the controls beside it are
// reached as without it.
class ControlGroup : public QWidget {
    Q_OBJECT
public:
    explicit ControlGroup(QWidget* parent);

    // Covers the parent again and fits the input area to the members' places;
    // after members were made or moved.
    void fit();
    // The members' places together, in the group's (and the parent's)
    // coordinates.
    QRect membersRect() const;
};

}  // namespace ui
