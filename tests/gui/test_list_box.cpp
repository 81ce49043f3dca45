// The list box of text rows: it shows its source's rows, bold where the
// source says so, makes a row's text only when it shows the row, and keeps
// at most one row selected.

#include "ui/ListBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Rows "Row 0", "Row 1", ...; one of them bold; counts the texts asked for.
class CountingRows final : public ui::ListBox::Rows {
public:
    CountingRows(int count, int boldRow) : count_(count), boldRow_(boldRow) {}
    int count() const override { return count_; }
    QString text(int row) const override {
        ++asked;
        return QStringLiteral("Row %1").arg(row);
    }
    bool bold(int row) const override { return row == boldRow_; }
    mutable int asked = 0;

private:
    int count_, boldRow_;
};

TEST(ListBox, MakesTheTextsOfTheRowsItShowsOnly) {
    ui::ListBox list;
    list.resize(240, 376);
    list.show();
    auto rows = std::make_shared<CountingRows>(100000, 50000);
    list.setRows(rows);
    list.grab();  // lays out and paints
    EXPECT_EQ(list.count(), 100000);
    EXPECT_GT(rows->asked, 0);
    EXPECT_LT(rows->asked, 1000);
    // Every row is one line high: the scroll range counts the rows.
    EXPECT_GE(list.verticalScrollBar()->maximum(), 100000 - 376 / list.fontMetrics().height());

    rows->asked = 0;
    list.scrollTo(list.model()->index(50000, 0), QAbstractItemView::PositionAtCenter);
    list.grab();
    EXPECT_GT(rows->asked, 0);
    EXPECT_LT(rows->asked, 1000);
    EXPECT_TRUE(list.viewport()->rect().contains(list.visualRect(list.model()->index(50000, 0)).center()));

    struct Case {
        int row;
        const char* text;
        bool bold;
    };
    const Case cases[] = {{0, "Row 0", false}, {49999, "Row 49999", false}, {50000, "Row 50000", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(list.rowText(c.row), QString::fromUtf8(c.text));
        EXPECT_EQ(list.rowBold(c.row), c.bold);
    }
}

TEST(ListBox, SelectsOneRowAndNoneAfterNewRows) {
    ui::ListBox list;
    list.resize(240, 200);
    list.show();
    list.setRows(std::make_shared<CountingRows>(10, -1));
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_EQ(list.text(), QString());

    list.selectRow(7);
    list.selectRow(3);
    EXPECT_EQ(list.selectedRow(), 3);
    EXPECT_EQ(list.text(), QStringLiteral("Row 3"));
    EXPECT_EQ(list.selectionModel()->selectedIndexes().size(), 1);
    // The keyboard moves the one selected row.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.text(), QStringLiteral("Row 4"));
    list.selectRow(-1);
    EXPECT_EQ(list.selectedRow(), -1);

    list.selectRow(5);
    list.setRows(std::make_shared<CountingRows>(3, 0));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_EQ(list.text(), QString());
    EXPECT_TRUE(list.rowBold(0));

    list.selectRow(1);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_EQ(list.rowText(0), QString());
}

// Rows that show the same as the shown ones are taken without a new layout
// or drawing: the list keeps its scroll place and clears the selection and
// the current row, as new rows do, and looks as it would with new rows.
TEST(ListBox, SameRowsKeepTheViewAsNewRowsLeaveIt) {
    const auto bringTo = [](ui::ListBox& list, bool same) {
        list.resize(240, 200);
        list.show();
        list.setRows(std::make_shared<CountingRows>(500, 260));
        list.grab();
        list.verticalScrollBar()->setValue(250);
        list.selectRow(262);
        QCoreApplication::processEvents();
        if (same) {
            list.setSameRows(std::make_shared<CountingRows>(500, 260));
        } else {
            list.clear();
            list.setRows(std::make_shared<CountingRows>(500, 260));
        }
        QCoreApplication::processEvents();
    };
    ui::ListBox kept, renewed;
    bringTo(kept, true);
    bringTo(renewed, false);
    EXPECT_EQ(kept.count(), 500);
    EXPECT_EQ(kept.selectedRow(), -1);
    EXPECT_FALSE(kept.currentIndex().isValid());
    EXPECT_EQ(kept.verticalScrollBar()->value(), renewed.verticalScrollBar()->value());
    EXPECT_TRUE(kept.rowBold(260));
    EXPECT_EQ(kept.grab().toImage(), renewed.grab().toImage());
}

// Activating or deactivating the window repaints the rows only when the
// palette draws the two states differently.
TEST(ListBox, ActivationRepaintsOnlyWhatLooksDifferent) {
    struct Case {
        const char* what;
        bool inactiveHighlightDiffers;
        bool repainted;
    };
    const Case cases[] = {{"same look", false, false}, {"other highlight when inactive", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* list = new ui::ListBox(&window);
        list->resize(200, 200);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        if (c.inactiveHighlightDiffers) palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::red);
        window.setPalette(palette);
        list->setRows(std::make_shared<CountingRows>(10, 3));
        list->selectRow(3);
        window.show();
        list->grab();
        QCoreApplication::processEvents();
        struct Watch : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } watch;
        list->viewport()->installEventFilter(&watch);
        for (QEvent::Type t : {QEvent::WindowDeactivate, QEvent::WindowActivate}) {
            QEvent change(t);
            QCoreApplication::sendEvent(&window, &change);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(watch.paints > 0, c.repainted);
    }
}

}  // namespace
