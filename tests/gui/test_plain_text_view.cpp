#include "ui/PlainTextView.h"

#include "support/Printers.h"
#include "ui/DesignTable.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using ui::PlainTextView;

TEST(PlainTextView, KeepsTheTextAndItsLines) {
    PlainTextView view;
    EXPECT_EQ(view.lineCount(), 1);
    view.setPlainText("first\nsecond\r\n\nlast");
    EXPECT_EQ(view.lineCount(), 4);
    view.appendText(" line\nmore\n");
    EXPECT_EQ(view.toPlainText(), QStringLiteral("first\nsecond\r\n\nlast line\nmore\n"));
    EXPECT_EQ(view.lineCount(), 6);
    view.clear();
    EXPECT_EQ(view.toPlainText(), QStringLiteral(""));
    EXPECT_EQ(view.lineCount(), 1);
}

TEST(PlainTextView, SelectsAndCopies) {
    PlainTextView view;
    view.resize(300, 120);
    view.show();
    QString text;
    for (int i = 0; i < 200; ++i) text += QString("line %1\n").arg(i);
    view.setPlainText(text);
    EXPECT_GT(view.verticalScrollBar()->maximum(), 150);

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectedText(), text);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    // A drag over the first line selects the characters under it.
    QWidget* port = view.viewport();
    const int y = 4 + view.fontMetrics().lineSpacing() / 2;
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(4, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(4 + view.fontMetrics().horizontalAdvance("line"), y), QPointF(),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(4 + view.fontMetrics().horizontalAdvance("line"), y));
    EXPECT_EQ(view.selectedText(), QStringLiteral("line"));

    // Setting a new text drops the selection and scrolls to the top.
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    view.setPlainText("new");
    EXPECT_EQ(view.selectedText(), QStringLiteral(""));
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_FALSE(view.acceptDrops());
}

// The selection shows only while the view has the focus; it stays selected
// while the focus is elsewhere.
TEST(PlainTextView, HidesTheSelectionWithoutFocus) {
    QWidget window;
    window.resize(400, 200);
    auto* view = new PlainTextView(&window);
    view->setGeometry(0, 0, 300, 150);
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(300, 0, 100, 150);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->setUtf8Text("first line\nsecond line\nthird line\n");
    view->selectAll();
    const QColor highlight = view->palette().color(QPalette::Highlight);
    const auto highlighted = [&] {
        const QImage picture = view->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) n += QColor(picture.pixel(x, y)) == highlight;
        return n;
    };
    other->setFocus();
    EXPECT_FALSE(view->showsSelection());
    EXPECT_EQ(highlighted(), 0);
    view->setFocus();
    EXPECT_TRUE(view->showsSelection());
    EXPECT_GT(highlighted(), 100);
    other->setFocus();
    EXPECT_EQ(highlighted(), 0);
    EXPECT_EQ(view->selectedText(), QStringLiteral("first line\nsecond line\nthird line\n"));
}

// Text given as bytes: lines of any ending, a selection over several lines
// with their own line ends, and bytes that are not UTF-8.
TEST(PlainTextView, TakesUtf8BytesAndSelectsAcrossLines) {
    PlainTextView view;
    view.resize(300, 120);
    view.show();
    view.setUtf8Text("caf\xc3\xa9 one\r\ntwo\n\xff three");
    EXPECT_EQ(view.lineCount(), 3);
    EXPECT_EQ(view.toPlainText(), QString::fromUtf8("caf\xc3\xa9 one\r\ntwo\n\xff three"));
    view.selectAll();
    EXPECT_EQ(view.selectedText(), view.toPlainText());
}

// The scroll bars follow each text at once: an emptied view has nothing
// to scroll, and a new text shows from its top.
TEST(PlainTextView, ScrollBarsFollowEachTextAtOnce) {
    PlainTextView view;
    view.resize(300, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QString("line %1 of a text that is a good deal wider than the view that shows it\n").arg(i, 3);
    view.setPlainText(text);
    QScrollBar* down = view.verticalScrollBar();
    QScrollBar* across = view.horizontalScrollBar();
    ASSERT_GT(down->maximum(), 150);
    ASSERT_GT(across->maximum(), 0);
    down->setValue(30);
    across->setValue(20);

    view.clear();
    EXPECT_EQ(view.lineCount(), 1);
    EXPECT_EQ(down->maximum(), 0);
    EXPECT_EQ(across->maximum(), 0);
    view.setPlainText(text);
    EXPECT_GT(down->maximum(), 150);
    EXPECT_EQ(down->value(), 0);
    EXPECT_EQ(across->value(), 0);
    view.setPlainText("short");
    EXPECT_EQ(down->maximum(), 0);
    EXPECT_EQ(across->maximum(), 0);
}

// The width to scroll is the longest line's in the view's font, also when a
// new text's longest line has as many bytes as the last one's, and after the
// font changed.
TEST(PlainTextView, WidthToScrollFollowsTheLongestLineAndTheFont) {
    const std::string narrow = "short\n" + std::string(300, 'i'), wide = "short\n" + std::string(300, 'W');
    const auto acrossAlone = [](const std::string& text, const QFont& font) {
        PlainTextView alone;
        alone.resize(120, 80);
        alone.setFont(font);
        alone.setUtf8Text(text);
        return alone.horizontalScrollBar()->maximum();
    };
    PlainTextView view;
    view.resize(120, 80);
    const QFont original = view.font();
    ASSERT_GT(acrossAlone(wide, original), acrossAlone(narrow, original));
    for (const std::string* text : {&narrow, &wide, &wide, &narrow}) {
        view.setUtf8Text(*text);
        EXPECT_EQ(view.horizontalScrollBar()->maximum(), acrossAlone(*text, view.font()));
    }
    QFont larger = view.font();
    if (larger.pointSizeF() > 0)
        larger.setPointSizeF(larger.pointSizeF() * 2);
    else
        larger.setPixelSize(larger.pixelSize() * 2);
    view.setFont(larger);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), acrossAlone(narrow, larger));
    view.setUtf8Text(narrow);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), acrossAlone(narrow, larger));
    EXPECT_GT(acrossAlone(narrow, larger), acrossAlone(narrow, original));
}

// The bytes the view hands out stay as they were: a new text or an appended
// one goes into bytes of the view's own.
TEST(PlainTextView, HandsOutBytesThatItNeverChanges) {
    PlainTextView view;
    view.setUtf8Text("first\n");
    const std::shared_ptr<const std::string> first = view.utf8Text();
    EXPECT_EQ(*first, "first\n");
    EXPECT_EQ(view.utf8Text(), first);  // the same bytes, no copy
    view.appendText("more");
    EXPECT_EQ(*first, "first\n");
    EXPECT_EQ(view.toPlainText(), QStringLiteral("first\nmore"));
    const std::shared_ptr<const std::string> second = view.utf8Text();
    view.setUtf8Text("third");
    EXPECT_EQ(*first, "first\n");
    EXPECT_EQ(*second, "first\nmore");
    EXPECT_EQ(*view.utf8Text(), "third");
    view.clear();
    EXPECT_EQ(*view.utf8Text(), "");

    // A text given shared is shown as it is, and never written to.
    const auto given = std::make_shared<const std::string>("given\nlines");
    view.setUtf8Text(given);
    EXPECT_EQ(view.utf8Text(), given);
    EXPECT_EQ(view.lineCount(), 2);
    view.appendText(" and more");
    EXPECT_EQ(*given, "given\nlines");
    EXPECT_EQ(view.toPlainText(), QStringLiteral("given\nlines and more"));
    view.setUtf8Text(std::shared_ptr<const std::string>());
    EXPECT_EQ(view.toPlainText(), QStringLiteral(""));
    EXPECT_EQ(*second, "first\nmore");
}

// Lines are found wherever their ends fall in the bytes (the search looks
// at several bytes at once); the line with most bytes sets the width to
// scroll, as it does when it is the view's only line.
TEST(PlainTextView, FindsEveryLineAndTheLongest) {
    const std::vector<std::vector<int>> layouts = {
        {0},
        {15},
        {16},
        {17},
        {0, 0, 0},
        {15, 0, 16},
        {63, 63, 0, 127, 1, 200, 0, 0},
        {1, 31, 2, 47, 0, 5},
        {100, 3, 120, 7},
        {64, 64, 64, 65},
        {33, 16, 15, 17, 90, 2, 2, 2},
    };
    for (const auto& lengths : layouts) {
        for (const char* end : {"\n", "\r\n"}) {
            for (const bool lastEnded : {false, true}) {
                std::string text, longest;
                int lines = 0;
                for (std::size_t n = 0; n < lengths.size(); ++n) {
                    std::string line(std::size_t(lengths[n]), char('a' + n % 26));
                    if (line.size() > longest.size()) longest = line;
                    text += line;
                    ++lines;
                    if (n + 1 < lengths.size() || lastEnded) text += end;
                }
                if (lastEnded) ++lines;
                SCOPED_TRACE(text);
                PlainTextView view, alone;
                view.resize(120, 80);
                alone.resize(120, 80);
                view.setUtf8Text(text);
                alone.setUtf8Text(longest);
                EXPECT_EQ(view.lineCount(), lines);
                EXPECT_EQ(view.horizontalScrollBar()->maximum(), alone.horizontalScrollBar()->maximum());
                view.selectAll();
                EXPECT_EQ(view.selectedText(), QString::fromStdString(text));
                // The same from a text shared with the view.
                PlainTextView shared;
                shared.resize(120, 80);
                shared.setUtf8Text(std::make_shared<const std::string>(text));
                EXPECT_EQ(shared.lineCount(), lines);
                EXPECT_EQ(shared.horizontalScrollBar()->maximum(), alone.horizontalScrollBar()->maximum());
                shared.selectAll();
                EXPECT_EQ(shared.selectedText(), QString::fromStdString(text));
            }
        }
    }
}

// A text area of a design table shows a horizontal scroll bar for lines
// wider than the view only when its design asks for one.
TEST(PlainTextView, DesignedTextAreaHasTheHorizontalScrollBarOfItsDesign) {
    const ui::ControlDesign controls[] = {
        {.cls = ui::ControlClass::TextArea,
         .name = "Across",
         .left = 0,
         .top = 0,
         .width = 200,
         .height = 100,
         .hasHorizontalScrollbar = true},
        {.cls = ui::ControlClass::TextArea, .name = "Plain", .left = 200, .top = 0, .width = 200, .height = 100},
    };
    ui::WindowDesign design;
    design.width = 400;
    design.height = 200;
    design.controls = controls;
    ui::DesignSurface surface(design);
    surface.createControls();
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    const QString wide = QString("a line a good deal wider than the view that shows it ").repeated(4);
    for (const char* name : {"Across", "Plain"}) surface.controlAs<PlainTextView>(name)->setPlainText(wide);
    QApplication::processEvents();  // the scroll areas lay out their bars
    EXPECT_TRUE(surface.controlAs<PlainTextView>("Across")->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(surface.controlAs<PlainTextView>("Plain")->horizontalScrollBar()->isVisible());
}
