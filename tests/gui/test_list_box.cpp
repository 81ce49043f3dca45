// The list box of text rows: it shows its source's rows, bold where the
// source says so, makes a row's text only when it shows the row, and keeps
// at most one row selected.

#include "support/Printers.h"
#include "ui/ListBox.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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

// Lines of text are plain rows, one per line, their bytes taken as UTF-8
// (bytes that are not show as replacement characters); empty lines are rows
// too, and a line may hold a line feed.
TEST(ListBox, ShowsOneRowPerLineAsUtf8) {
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
        {"a line feed in a line", {"x\ny", "z"}, {"x\ny", "z"}},
    };
    ui::ListBox list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.selectRow(0);
        list.setLines(c.lines);
        std::vector<QString> rows;
        for (int i = 0; i < list.count(); ++i) {
            rows.push_back(list.rowText(i));
            EXPECT_FALSE(list.rowBold(i));
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(list.selectedRow(), -1);
    }
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

// The view asks for rows while it paints, from the event loop: a row whose
// text cannot be made shows empty, and the failure goes no further.
TEST(ListBox, ARowThatFailsShowsEmptyAndStopsThere) {
    class FailingRows final : public ui::ListBox::Rows {
    public:
        int count() const override { return 3; }
        QString text(int row) const override {
            if (row == 1) throw std::runtime_error("no text for this row");
            return QStringLiteral("Row %1").arg(row);
        }
        bool bold(int row) const override {
            if (row == 2) throw std::bad_alloc();
            return false;
        }
    };
    ui::ListBox list;
    list.resize(240, 120);
    list.show();
    list.setRows(std::make_shared<FailingRows>());
    list.grab();  // paints all three rows
    EXPECT_EQ(list.rowText(0), QStringLiteral("Row 0"));
    EXPECT_EQ(list.rowText(1), QString());
    EXPECT_FALSE(list.rowBold(2));
}

}  // namespace
