#include "ui/PlainTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using ui::PlainTextView;

TEST(PlainTextView, KeepsTheTextAndItsLines) {
    PlainTextView view;
    EXPECT_EQ(view.lineCount(), 1);
    view.setPlainText("first\nsecond\r\n\nlast");
    EXPECT_EQ(view.lineCount(), 4);
    view.appendText(" line\nmore\n");
    EXPECT_EQ(view.toPlainText(), "first\nsecond\r\n\nlast line\nmore\n");
    EXPECT_EQ(view.lineCount(), 6);
    view.clear();
    EXPECT_EQ(view.toPlainText(), "");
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
    QMouseEvent move(QEvent::MouseMove, QPointF(4 + view.fontMetrics().horizontalAdvance("line"), y),
                     QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(4 + view.fontMetrics().horizontalAdvance("line"), y));
    EXPECT_EQ(view.selectedText(), "line");

    // Setting a new text drops the selection and scrolls to the top.
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    view.setPlainText("new");
    EXPECT_EQ(view.selectedText(), "");
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_FALSE(view.acceptDrops());
}
