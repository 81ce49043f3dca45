#pragma once
// A list box of read-only text lines, one row per line, for lists of many
// thousand lines (the chunk listing). The list keeps one UTF-8 text and the
// places where its lines start: setting the lines copies their bytes once,
// makes no item and no string per row, and a row becomes a QString only when
// it is painted. Every row has the height of one line, so the list lays out
// nothing: it paints the rows in sight. One row at a time can be selected,
// with the mouse or the keys. Assistive technology sees a list whose items
// are the rows, each made when it is asked for.

#include <QAbstractScrollArea>
#include <QRect>
#include <QString>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class LineList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LineList(QWidget* parent = nullptr);

    // Shows `lines` (any range of texts that convert to std::string_view),
    // replacing what was shown.
    template <class Lines>
    void setLines(const Lines& lines) {
        // clear keeps the buffers: the next listing of a like size needs no new memory.
        bytes_.clear();
        rows_.clear();
        for (std::string_view line : lines) {
            rows_.push_back({bytes_.size(), bytes_.size() + line.size()});
            bytes_.append(line);
        }
        linesChanged(true);
    }
    // The same for lines that all lie in `text` (as a listing's lines lie in
    // its one text, between their line ends): the text is copied at once.
    template <class Lines>
    void setLinesIn(std::string_view text, const Lines& lines) {
        bytes_.assign(text);
        rows_.clear();
        rows_.reserve(std::size(lines));
        for (std::string_view line : lines) {
            const auto start = std::size_t(line.data() - text.data());
            rows_.push_back({start, start + line.size()});
        }
        linesChanged(true);
    }
    // Shows no rows. The scroll bar follows at the next pass of the event
    // loop, so lines set before then leave it as it was when they fill the
    // list as far as the old ones did.
    void clear();

    int count() const { return int(rows_.size()); }
    // The text of row `row`.
    QString lineText(int row) const;

    // Where row `row` is in the viewport now (out of it when out of sight).
    QRect rowRect(int row) const;

    // The selected row, or -1.
    int selectedRow() const { return selected_; }
    void setSelectedRow(int row);

signals:
    // The user or the program selected another row (or none).
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class LineListAccessible;

    void linesChanged(bool syncScrollBar);
    void focusChanged();
    void syncScrollBar();
    int rowHeight() const;
    int rowsInSight() const;
    int rowAt(int viewportY) const;
    void scrollTo(int row);

    std::string bytes_;
    struct Row {
        std::size_t from, to;  // where the row's bytes begin and end
    };
    std::vector<Row> rows_;
    int selected_ = -1;
    int rowHeight_ = 1;
    bool scrollBarSyncPosted_ = false;
};

}  // namespace ui
