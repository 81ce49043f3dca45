// The list box of many read-only lines (the chunk listing): rows, one
// selected row, the keys and the mouse, and a scroll bar that follows an
// emptied list at the next event pass.
#include "ui/LineList.h"

#include "kept_pixels_check.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <map>
#include <string>
#include <vector>

using ui::LineList;

namespace {

std::vector<std::string> numbered(int count, const std::string& prefix = "Zone ") {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(prefix + std::to_string(i));
    return lines;
}

std::vector<QString> rowsOf(const LineList& list) {
    std::vector<QString> rows;
    for (int i = 0; i < list.count(); ++i) rows.push_back(list.lineText(i));
    return rows;
}

int rowMiddle(const LineList& list, int row) { return list.rowRect(row).center().y(); }

}  // namespace

// Each line is one row, its bytes taken as UTF-8 (bytes that are not show as
// replacement characters); empty lines are rows too.
TEST(LineList, ShowsOneRowPerLineAsUtf8) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<QString> rows;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"ascii", {"Name: Piano", "Zone 1"}, {"Name: Piano", "Zone 1"}},
        {"empty lines", {"", "a", ""}, {"", "a", ""}},
        {"utf-8", {"Caf\xc3\xa9 \xe2\x99\xaa"}, {QString::fromUtf8("Caf\xc3\xa9 \xe2\x99\xaa")}},
        {"not utf-8",
         {"\xff"
          "a"},
         {QString(QChar::ReplacementCharacter) + "a"}},
    };
    LineList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.setLines(c.lines);
        EXPECT_EQ(list.count(), int(c.rows.size()));
        EXPECT_EQ(rowsOf(list), c.rows);
    }
    list.clear();
    EXPECT_EQ(list.count(), 0);

    // Lines of one text, shared with the list.
    const conversion::TextLines shared(std::string("Name: Piano\r\n\r\nZone \xc3\xa9\r\nlast"), "\r\n");
    list.setLines(shared);
    EXPECT_EQ(rowsOf(list), (std::vector<QString>{"Name: Piano", "", QString::fromUtf8("Zone \xc3\xa9"), "last"}));
    EXPECT_EQ(list.lineText(2), QString::fromUtf8("Zone \xc3\xa9"));
    list.setLines(std::vector<std::string>{"x\ny", "z"});  // a line may hold a line feed
    EXPECT_EQ(rowsOf(list), (std::vector<QString>{"x\ny", "z"}));
}

// One row at a time is selected, by a click or by the keys; every change is
// told once, and new lines drop the selection without telling.
TEST(LineList, SelectsOneRowByMouseAndKeys) {
    LineList list;
    list.resize(300, 120);
    list.show();
    list.setLines(numbered(100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy changes(&list, &LineList::selectionChanged);
    EXPECT_EQ(list.selectedRow(), -1);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, rowMiddle(list, 2)));
    EXPECT_EQ(list.selectedRow(), 2);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, rowMiddle(list, 2)));
    EXPECT_EQ(changes.count(), 1);  // the same row again changes nothing

    const int page = list.verticalScrollBar()->pageStep();
    struct Step {
        Qt::Key key;
        int row;
    };
    const Step steps[] = {{Qt::Key_Down, 3}, {Qt::Key_Up, 2},    {Qt::Key_Up, 1},
                          {Qt::Key_Home, 0}, {Qt::Key_Up, 0},    {Qt::Key_PageDown, page - 1},
                          {Qt::Key_End, 99}, {Qt::Key_Down, 99}, {Qt::Key_PageUp, 99 - (page - 1)}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        QTest::keyClick(&list, s.key);
        EXPECT_EQ(list.selectedRow(), s.row);
        // The selected row is in sight.
        EXPECT_LE(list.verticalScrollBar()->value(), s.row);
        EXPECT_GT(list.verticalScrollBar()->value() + page, s.row);
    }
    EXPECT_EQ(changes.count(), 1 + 7);  // Up at the top and Down at the end change nothing

    // Other keys go on to the window.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&list, &enter);
    EXPECT_FALSE(enter.isAccepted());

    list.setLines(numbered(5));
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    list.setSelectedRow(4);
    EXPECT_EQ(list.selectedRow(), 4);
    list.clear();
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_EQ(changes.count(), 1 + 7 + 1);
}

// The selected row is painted on the highlight; the rows painted are those
// in sight, from the scroll bar's value.
TEST(LineList, PaintsTheRowsInSightAndTheSelection) {
    LineList list;
    list.resize(300, 120);
    list.show();
    list.setLines(numbered(1000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QColor highlight = list.palette().color(QPalette::Active, QPalette::Highlight);
    const auto highlightedRows = [&] {
        const QImage picture = list.viewport()->grab().toImage();
        std::vector<int> ys;
        for (int y = 0; y < picture.height(); ++y)
            if (QColor(picture.pixel(picture.width() / 2, y)) == highlight) ys.push_back(y);
        return ys;
    };
    EXPECT_TRUE(highlightedRows().empty());
    list.setSelectedRow(1);
    const std::vector<int> at = highlightedRows();
    ASSERT_FALSE(at.empty());
    EXPECT_GE(at.front(), list.rowRect(1).top());
    EXPECT_LE(at.back(), list.rowRect(1).bottom());
    // Scrolled away, the selected row is out of sight.
    list.verticalScrollBar()->setValue(500);
    EXPECT_TRUE(highlightedRows().empty());
    list.setSelectedRow(999);
    EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
    EXPECT_TRUE(list.viewport()->rect().contains(list.rowRect(999)));
    EXPECT_FALSE(highlightedRows().empty());
}

// An emptied list shows no rows at once; its scroll bar follows at the next
// pass of the event loop, so lines set before then that fill the list as far
// as the old ones did leave the scroll bar untouched.
TEST(LineList, ScrollBarFollowsAnEmptiedListAtTheNextPass) {
    LineList list;
    list.resize(300, 120);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.setLines(numbered(300));
    QCoreApplication::processEvents();  // the scroll bar comes into sight and takes its room
    QScrollBar* bar = list.verticalScrollBar();
    const int maximum = bar->maximum();
    ASSERT_GT(maximum, 250);
    bar->setValue(40);

    QSignalSpy ranges(bar, &QScrollBar::rangeChanged);
    list.clear();
    list.setLines(numbered(300, "Group "));
    QCoreApplication::processEvents();
    EXPECT_EQ(ranges.count(), 0);
    EXPECT_EQ(bar->maximum(), maximum);
    EXPECT_EQ(bar->value(), 0);  // new lines show from the top
    EXPECT_EQ(list.lineText(299), "Group 299");

    list.clear();
    EXPECT_EQ(list.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(ranges.count(), 1);
    // Lines that need less room than before change the scroll bar at once.
    list.setLines(numbered(300));
    list.clear();
    list.setLines(numbered(3));
    EXPECT_EQ(bar->maximum(), 0);
}

namespace {
// The regions painted on each watched widget.
struct PaintWatch : QObject {
    std::map<QObject*, QRegion> painted;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted[watched] += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};
}  // namespace

// The focus shows on the frame and the selected row only: coming and going
// (with the window's activation too) repaints those, never the scroll bar.
TEST(LineList, FocusRepaintsTheFrameAndTheSelectedRowOnly) {
    QWidget window;
    window.resize(400, 200);
    auto* list = new LineList(&window);
    list->setGeometry(0, 0, 300, 150);
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(300, 0, 100, 150);
    list->setLines(numbered(500));
    list->setSelectedRow(3);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    list->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());

    PaintWatch watch;
    for (QObject* o : {static_cast<QObject*>(list), static_cast<QObject*>(list->viewport()),
                       static_cast<QObject*>(list->verticalScrollBar())})
        o->installEventFilter(&watch);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        watch.painted.clear();
        other->setFocus();
        QCoreApplication::processEvents();
        list->setFocus();
        QCoreApplication::processEvents();
        EXPECT_FALSE(watch.painted.count(list->verticalScrollBar()));
        EXPECT_TRUE(watch.painted.count(list));  // the frame
        ASSERT_TRUE(watch.painted.count(list->viewport()));
        EXPECT_EQ(watch.painted[list->viewport()].boundingRect(), list->rowRect(3));
    }
}

// The list keeps the pixels it painted last and copies them back when it is
// to paint the same again: after each change it looks exactly as a new list
// brought to the same state, which paints everything anew.
TEST(LineList, PaintsTheSameAsANewListAfterEachChange) {
    const std::vector<std::string> a =
        numbered(300, "Chunk 'zone' AVAVA To WAVE, a long line that ends in an ellipsis ");
    std::vector<std::string> b = a;
    b[3][2] = 'x';  // as long as before
    QFont big = QApplication::font();
    big.setPointSize(big.pointSize() + 5);
    const std::vector<guitest::ViewStep<LineList>> steps = {
        {"lines", [&](LineList& l) { l.setLines(a); }},
        {"painted again", [](LineList&) {}},
        {"the same lines again", [&](LineList& l) { l.setLines(a); }},
        {"a row in sight changed", [&](LineList& l) { l.setLines(b); }},
        {"scrolled down", [](LineList& l) { l.verticalScrollBar()->setValue(5); }},
        {"a row selected", [](LineList& l) { l.setSelectedRow(7); }},
        {"another row selected", [](LineList& l) { l.setSelectedRow(8); }},
        {"another text colour",
         [](LineList& l) {
             QPalette p = l.palette();
             p.setColor(QPalette::Text, Qt::darkRed);
             l.setPalette(p);
         }},
        {"another font", [&](LineList& l) { l.setFont(big); }},
        {"disabled", [](LineList& l) { l.setEnabled(false); }},
        {"narrower", [](LineList& l) { l.resize(160, 150); }},
        {"emptied", [](LineList& l) { l.clear(); }},
    };
    guitest::expectLooksLikeANewViewAfterEachStep(steps);
}
