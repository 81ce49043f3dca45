// What assistive technology hears of the controls a design makes beyond
// Qt's own: fields that only show a value as read-only text that takes no
// focus, whose characters lie where they are drawn; frame lines as
// separators; progress bars without a range as busy. (The windows as a
// screen reader walks them: tests/x11/test_screen_reader.py.)
#include "ui/AccessibleControls.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QProgressBar>

#include <algorithm>
#include <string>
#include <utility>

using ui::DisplayField;

TEST(AccessibleControls, DisplayFieldIsReadOnlyTextWhoseCharactersLieWhereTheyAreDrawn) {
    ui::installControlAccessibility();
    struct Case {
        const char* what;
        QString text;
        int atLeastReached;  // characters whose drawn place leads back to them
    };
    const QString folder = QString::fromUtf8("/home/someone/Samples/\xc3\x91o\xc3\xb1o Piano/");
    const Case cases[] = {
        {"short", QStringLiteral("Piano.exs"), 9},
        {"longer than the field: shows its end", folder.repeated(6), 10},
        {"empty", QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayField field;
        field.resize(200, 22);
        field.setText(c.text);
        field.show();
        EXPECT_TRUE(field.isReadOnly());
        EXPECT_EQ(field.focusPolicy(), Qt::NoFocus);

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&field);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::EditableText);
        EXPECT_TRUE(iface->state().readOnly);
        EXPECT_FALSE(iface->state().editable);
        EXPECT_FALSE(iface->state().focusable);
        EXPECT_EQ(iface->text(QAccessible::Value), c.text);

        QAccessibleTextInterface* text = iface->textInterface();
        ASSERT_NE(text, nullptr);
        const int count = int(c.text.size());
        EXPECT_EQ(text->characterCount(), count);
        EXPECT_EQ(text->text(0, count), c.text);
        EXPECT_EQ(text->text(-4, 3), c.text.left(3));
        EXPECT_EQ(text->text(count - 2, count + 9), c.text.right(std::min(count, 2)));
        EXPECT_EQ(text->text(5, 2), QString());

        // Each character drawn inside the field is found again at the middle
        // of its place; none lies past the text's end.
        const QRect inside(field.mapToGlobal(QPoint(0, 0)), field.size());
        int reached = 0;
        for (int i = 0; i < count; ++i) {
            const QRect place = text->characterRect(i);
            if (!inside.contains(place.center())) continue;
            EXPECT_EQ(text->offsetAtPoint(place.center()), i) << "character " << i;
            ++reached;
        }
        EXPECT_GE(reached, c.atLeastReached);
        EXPECT_TRUE(text->characterRect(count).isEmpty());
        EXPECT_EQ(text->offsetAtPoint(inside.bottomRight() + QPoint(5, 5)), -1);

        // Selecting leaves the text as it is.
        if (count >= 5) {
            text->setSelection(0, 2, 5);
            ASSERT_EQ(text->selectionCount(), 1);
            int from = -1, to = -1;
            text->selection(0, &from, &to);
            EXPECT_EQ(std::make_pair(from, to), std::make_pair(2, 5));
            EXPECT_EQ(field.selectedText(), c.text.mid(2, 3));
            text->removeSelection(0);
            EXPECT_EQ(text->selectionCount(), 0);
        }
        EXPECT_EQ(field.text(), c.text);
    }
}

TEST(AccessibleControls, LinesAreSeparatorsAndBarsWithoutARangeAreBusy) {
    ui::installControlAccessibility();
    const std::pair<QFrame::Shape, QAccessible::Role> frames[] = {
        {QFrame::HLine, QAccessible::Separator},
        {QFrame::VLine, QAccessible::Separator},
        {QFrame::Box, QAccessible::Border},
        {QFrame::StyledPanel, QAccessible::Border},
    };
    for (const auto& [shape, role] : frames) {
        SCOPED_TRACE(int(shape));
        QFrame frame;
        frame.setFrameShape(shape);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&frame)->role(), role);
    }

    struct Bar {
        const char* what;
        int minimum, maximum, value;
        bool busy;
    };
    const Bar bars[] = {
        {"no range: work of unknown length", 0, 0, 0, true},
        {"a range", 0, 100, 40, false},
    };
    for (const Bar& b : bars) {
        SCOPED_TRACE(b.what);
        QProgressBar bar;
        bar.setRange(b.minimum, b.maximum);
        bar.setValue(b.value);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&bar);
        EXPECT_EQ(iface->role(), QAccessible::ProgressBar);
        EXPECT_EQ(bool(iface->state().busy), b.busy);
        QAccessibleValueInterface* value = iface->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->minimumValue().toInt(), b.minimum);
        EXPECT_EQ(value->maximumValue().toInt(), b.maximum);
        EXPECT_EQ(value->currentValue().toInt(), b.value);
    }
}
