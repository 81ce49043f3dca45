#pragma once
// A list box of one column of text rows, some of them bold, for lists of
// many thousand rows (the instrument folder list). The rows come from a
// source that its owner keeps: showing them makes no item per row, and a
// row's text becomes a QString only when the view asks for it (for the rows
// it paints). Every row has the height of one line, so the view lays out
// any number of rows without measuring each.

#include <QAbstractListModel>
#include <QListView>
#include <QString>

#include <memory>
#include <utility>

namespace ui {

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

    // Shows `rows` in place of what was shown; no row is selected after it.
    void setRows(std::shared_ptr<const Rows> rows);
    // Shows `rows` in place of rows that show the same (as many rows, each
    // with the same text and face): nothing is laid out or drawn again, and
    // no row is selected after it, as after setRows.
    void setSameRows(std::shared_ptr<const Rows> rows);
    // Removes every row.
    void clear();

    int count() const;
    // The text and the face of row `row`, as the view shows them.
    QString rowText(int row) const;
    bool rowBold(int row) const;
    // The selected row, -1 when none is; the list's text, "" when none is.
    int selectedRow() const;
    QString text() const;
    // Makes `row` the selected and current row; -1 selects none.
    void selectRow(int row);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    class Model : public QAbstractListModel {
    public:
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role) const override;
        void setRows(std::shared_ptr<const Rows> rows);
        // The view is told nothing: `rows` show what the rows did.
        void setSameRows(std::shared_ptr<const Rows> rows) { rows_ = std::move(rows); }

    private:
        std::shared_ptr<const Rows> rows_;
    };
    Model model_;
};

}  // namespace ui
