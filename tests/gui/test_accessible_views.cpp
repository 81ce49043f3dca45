// What assistive technology sees of the two views of an instrument: the
// listing as a list with one item per row, the preview (which paints its own
// text) as read-only text.
#include "support/Printers.h"
#include "ui/ListBox.h"
#include "ui/PlainTextView.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using ui::ListBox;
using ui::PlainTextView;

// One item per row, named with the row's text (as UTF-8, with replacement
// characters for bytes that are not), and the selected row's item selected.
TEST(AccessibleViews, ListingIsAListOfItsRows) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<QString> names;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"ascii", {"Name: Piano", "", "Zone 1"}, {"Name: Piano", "", "Zone 1"}},
        {"utf-8 and not",
         {"Caf\xc3\xa9 \xe2\x99\xaa",
          "\xff"
          "a"},
         {QString::fromUtf8("Caf\xc3\xa9 \xe2\x99\xaa"), QString(QChar::ReplacementCharacter) + "a"}},
    };
    // A new list for each case: the interfaces of a list's items are kept
    // until assistive technology, when it runs, hears of new rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListBox list;
        list.resize(200, 100);
        list.setLines(c.lines);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::List);
        ASSERT_EQ(iface->childCount(), int(c.names.size()));
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* row = iface->child(i);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->role(), QAccessible::ListItem);
            EXPECT_EQ(row->text(QAccessible::Name), c.names[std::size_t(i)]);
            EXPECT_EQ(iface->indexOfChild(row), i);
            EXPECT_EQ(row->parent(), iface);
            EXPECT_FALSE(row->state().selected);
        }
        EXPECT_EQ(iface->child(iface->childCount()), nullptr);
        EXPECT_EQ(iface->child(-1), nullptr);
    }

    ListBox list;
    list.setLines({"a", "b", "c"});
    list.selectRow(1);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(iface->child(i)->state().selected, i == 1);
        EXPECT_TRUE(iface->child(i)->state().selectable);
    }
}

// A listing of a hundred thousand rows: any row's item is there when asked
// for, the same item each time it is asked for again.
TEST(AccessibleViews, ListingItemsAreMadeWhenAskedFor) {
    std::vector<std::string> lines;
    for (int i = 0; i < 100000; ++i) lines.push_back("Zone " + std::to_string(i));
    ListBox list;
    list.setLines(lines);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
    ASSERT_EQ(iface->childCount(), 100000);
    for (int row : {0, 4711, 99999}) {
        SCOPED_TRACE(row);
        QAccessibleInterface* item = iface->child(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(QAccessible::Name), QString::fromStdString("Zone " + std::to_string(row)));
        EXPECT_EQ(iface->child(row), item);
        EXPECT_EQ(iface->indexOfChild(item), row);
    }
    // An item of another list is not one of this list's.
    ListBox other;
    other.setLines(lines);
    EXPECT_EQ(iface->indexOfChild(QAccessible::queryAccessibleInterface(&other)->child(3)), -1);
}

// The preview is read-only text: its characters counted and taken in UTF-16
// units of the whole text, line ends included, any range of them alike.
TEST(AccessibleViews, PreviewIsReadOnlyText) {
    const std::vector<std::string> texts = {
        "",
        "<region>\nsample=a.wav\n",
        "Caf\xc3\xa9\r\n\xf0\x9f\x8e\xb9 key=\xe2\x99\xaa\n",  // a character of two units
        "\xff"
        "a\nb\xe2\x99",  // bytes that are not UTF-8
        "no line end",
    };
    PlainTextView view;
    view.resize(300, 120);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().readOnly);
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    for (const std::string& bytes : texts) {
        SCOPED_TRACE(bytes);
        view.setUtf8Text(std::string_view(bytes));
        const QString expected = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        ASSERT_EQ(text->characterCount(), expected.size());
        for (int from = 0; from <= expected.size(); ++from)
            for (int to = from; to <= expected.size(); ++to)
                ASSERT_EQ(text->text(from, to), expected.mid(from, to - from)) << from << ".." << to;
        EXPECT_EQ(text->cursorPosition(), 0);
        EXPECT_EQ(text->selectionCount(), 0);
    }

    // A line at an offset, its line end with it.
    view.setUtf8Text(std::string_view("Caf\xc3\xa9\r\n\xf0\x9f\x8e\xb9 key\nlast"));
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(7, QAccessible::LineBoundary, &start, &end),
              QString::fromUtf8("\xf0\x9f\x8e\xb9 key\n"));
    EXPECT_EQ(std::pair(start, end), std::pair(6, 13));
    EXPECT_EQ(text->textAtOffset(15, QAccessible::LineBoundary, &start, &end), QStringLiteral("last"));

    // Added text is counted at once.
    view.appendText(QString::fromUtf8("\xc3\xa9"));
    EXPECT_EQ(text->characterCount(), view.toPlainText().size());
    EXPECT_EQ(text->text(13, 18), QString::fromUtf8("last\xc3\xa9"));
}

// The selection as offsets, both ways: what the view selects is told, and a
// range set through the interface is what the view then has selected.
TEST(AccessibleViews, PreviewSelectionAsOffsets) {
    PlainTextView view;
    view.setUtf8Text(std::string_view("Caf\xc3\xa9\r\n\xf0\x9f\x8e\xb9 key\n"));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    view.selectAll();
    int start = -1, end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, int(view.toPlainText().size())));

    struct Case {
        int from, to;
        QString selected;
    };
    const std::vector<Case> cases = {
        {2, 4, QString::fromUtf8("f\xc3\xa9")},
        {3, 8, QString::fromUtf8("\xc3\xa9\r\n\xf0\x9f\x8e\xb9")},
        {8, 3, QString::fromUtf8("\xc3\xa9\r\n\xf0\x9f\x8e\xb9")},
        {6, 12, QString::fromUtf8("\xf0\x9f\x8e\xb9 key")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        text->setSelection(0, c.from, c.to);
        EXPECT_EQ(view.selectedText(), c.selected);
        text->selection(0, &start, &end);
        EXPECT_EQ(std::pair(start, end), std::pair(std::min(c.from, c.to), std::max(c.from, c.to)));
        EXPECT_EQ(text->cursorPosition(), c.to);
    }
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_EQ(view.selectedText(), QStringLiteral(""));
}
