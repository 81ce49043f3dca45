#include "ui/AccessibleControls.h"

#include "ui/AccessibleFactory.h"
#include "ui/Guard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QFrame>
#include <QProgressBar>
#include <QRegion>

#include <algorithm>

namespace ui {
namespace {

// A frame is heard as what it draws: a line as a separator, any other frame
// as Qt has it (a border).
class FrameAccessible : public QAccessibleWidget {
public:
    explicit FrameAccessible(QFrame* frame) : QAccessibleWidget(frame, QAccessible::Border) {}

    QAccessible::Role role() const override {
        const QFrame::Shape shape = static_cast<const QFrame*>(widget())->frameShape();
        return shape == QFrame::HLine || shape == QFrame::VLine ? QAccessible::Separator : QAccessibleWidget::role();
    }
};

// A progress bar with its value; one without a range shows work of unknown
// length and is heard as busy.
class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressAccessible(QProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    const QProgressBar* bar() const { return static_cast<const QProgressBar*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.busy = bar()->minimum() == bar()->maximum();
        return s;
    }

    QString text(QAccessible::Text t) const override {
        return guardedOr("progress bar accessible text", QString(),
                         [&] { return t == QAccessible::Value ? bar()->text() : QAccessibleWidget::text(t); });
    }

    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant&) override {}  // shown, not set
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return 0; }
};

// A field that shows a value: text that can be read, selected and walked,
// never typed in (not editable) nor moved to (not focusable, as its focus
// policy says).
class DisplayFieldAccessible : public ReadOnlyTextAccessible {
public:
    explicit DisplayFieldAccessible(DisplayField* field) : ReadOnlyTextAccessible(field) {}

    DisplayField* field() const { return static_cast<DisplayField*>(widget()); }

    QString text(QAccessible::Text t) const override {
        return guardedOr("display field accessible text", QString(),
                         [&] { return t == QAccessible::Value ? field()->text() : QAccessibleWidget::text(t); });
    }

    // The text interface; offsets count the field's UTF-16 units.
    int characterCount() const override { return int(field()->text().size()); }

    QString text(int startOffset, int endOffset) const override {
        return guardedOr("display field accessible text", QString(), [&] {
            const QString shown = field()->text();
            const int from = std::clamp(startOffset, 0, int(shown.size()));
            const int to = std::clamp(endOffset, from, int(shown.size()));
            return shown.mid(from, to - from);
        });
    }

    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !field()->hasSelectedText()) return;
        *startOffset = field()->selectionStart();
        *endOffset = field()->selectionEnd();
    }

    // Selecting and moving the cursor leave the text as it is.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) field()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) field()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }

    QRect characterRect(int offset) const override {
        return guardedOr("display field accessible rect", QRect(), [&] {
            const QRect r = field()->characterRect(offset);
            return r.isEmpty() ? QRect() : QRect(field()->mapToGlobal(r.topLeft()), r.size());
        });
    }

    int offsetAtPoint(const QPoint& point) const override {
        const QPoint p = field()->mapFromGlobal(point);
        return field()->rect().contains(p) ? field()->cursorPositionAt(p) : -1;
    }

    void scrollToSubstring(int startIndex, int) override { field()->setCursorPosition(startIndex); }
};

// A group: where its members lie, not the whole area the group covers.
class ControlGroupAccessible : public QAccessibleWidget {
public:
    explicit ControlGroupAccessible(ControlGroup* group) : QAccessibleWidget(group, QAccessible::Grouping) {}

    QRect rect() const override {
        return guardedOr("control group accessible rect", QRect(), [&] {
            const auto* group = static_cast<const ControlGroup*>(widget());
            const QRect members = group->membersRect();
            return QRect(group->mapToGlobal(members.topLeft()), members.size());
        });
    }
};

}  // namespace

void installControlAccessibility() {
    installAccessibleFactory<QFrame, FrameAccessible>();
    installAccessibleFactory<QProgressBar, ProgressAccessible>();
    installAccessibleFactory<DisplayField, DisplayFieldAccessible>();
    installAccessibleFactory<ControlGroup, ControlGroupAccessible>();
}

DisplayField::DisplayField(QWidget* parent) : QLineEdit(parent) {
    setFocusPolicy(Qt::NoFocus);
    setReadOnly(true);
}

QRect DisplayField::characterRect(int offset) const {
    const QString shown = text();
    if (offset < 0 || offset >= shown.size()) return {};
    // One line, left to right: the characters lie at their advances from
    // the cursor, whose place (to a pixel) only the field knows, scrolled as
    // it is.
    const QFontMetrics metrics = fontMetrics();
    const QRect cursor = cursorRect();
    const int x = cursor.center().x() + metrics.horizontalAdvance(shown.left(offset)) -
                  metrics.horizontalAdvance(shown.left(cursorPosition()));
    return {x, cursor.top(), std::max(1, metrics.horizontalAdvance(shown.mid(offset, 1))), cursor.height()};
}

ControlGroup::ControlGroup(QWidget* parent) : QWidget(parent) { fit(); }

void ControlGroup::fit() {
    if (parentWidget()) setGeometry(parentWidget()->rect());
    QRegion area;
    for (const QWidget* member : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) area += member->geometry();
    // An empty mask is none at all: without members the group takes input
    // only in a spot outside itself, that is nowhere.
    setMask(area.isEmpty() ? QRegion(-1, -1, 1, 1) : area);
}

QRect ControlGroup::membersRect() const {
    QRect area;
    for (const QWidget* member : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) area |= member->geometry();
    return area;
}

}  // namespace ui
