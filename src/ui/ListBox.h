#pragma once
// A list box of one column of read-only text rows, some of them bold: the
// chunk listing and the instrument folder list. A QListView with rows of
// uniform height over a model that reads the rows from a source its owner
// keeps, so showing many thousand rows makes no item per row and lays out
// none of them one by one. One row at a time can be selected. Rows are tall
// enough for the glyphs of the list's font, plain and bold, accents of
// capitals and descenders included.

#include <QAbstractListModel>
#include <QListView>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {

// Empties `rows` from its end, in pieces of 65536 rows, with `between`
// called after each piece but the last: a million rows take longer to free
// than a window may wait for its next pass.
void freeInPieces(std::vector<std::string>& rows, const std::function<void()>& between);

class ListBox : public QListView {
    Q_OBJECT
public:
    // What the list shows: the number of rows, and each row's text and face.
    class Rows {
    public:
        virtual ~Rows() = default;
        virtual int count() const = 0;
        virtual QString text(int row) const = 0;
        virtual bool bold(int row) const = 0;
    };

    explicit ListBox(QWidget* parent = nullptr);

    // Shows `rows` in place of what was shown, laid out at once; no row is
    // selected after it.
    void setRows(std::shared_ptr<const Rows> rows);
    // Shows one plain row per line, taken as UTF-8.
    void setLines(std::vector<std::string> lines);
    // Removes every row.
    void clear();
    // The same; rows of lines that only the view held are freed in pieces
    // after it, with `between` called after each piece.
    void clear(const std::function<void()>& between);

    int count() const;  // test-seam
    // The text and the face of row `row`, as the view shows them.
    QString rowText(int row) const;  // test-seam
    bool rowBold(int row) const;     // test-seam
    // The selected row, -1 when none is; the list's text, "" when none is.
    int selectedRow() const;
    QString text() const;  // test-seam
    // Makes `row` the selected and current row; -1 selects none.
    void selectRow(int row);  // test-seam

private:
    class LineRows;
    // The rows shown, when they are lines.
    std::shared_ptr<LineRows> lines_;

    class Model : public QAbstractListModel {
    public:
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role) const override;
        void setRows(std::shared_ptr<const Rows> rows);

    private:
        std::shared_ptr<const Rows> rows_;
    };
    Model model_;
};

}  // namespace ui
