#pragma once
// A list box of read-only text lines, one row per line, for lists of many
// thousand lines (the chunk listing). The list keeps one UTF-8 text and the
// places where its lines start: setting the lines copies their bytes once,
// makes no item and no string per row, and a row becomes a QString only when
// it is painted. Every row has the height of one line, so the list lays out
// nothing: it paints the rows in sight. One row at a time can be selected,
// with the mouse or the keys.

#include <QAbstractScrollArea>
#include <QRect>
#include <QString>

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
        starts_.assign(1, 0);
        for (std::string_view line : lines) {
            bytes_.append(line);
            starts_.push_back(bytes_.size());
        }
        linesChanged(true);
    }
    // Shows no rows. The scroll bar follows at the next pass of the event
    // loop, so lines set before then leave it as it was when they fill the
    // list as far as the old ones did.
    void clear();

    int count() const { return int(starts_.size() - 1); }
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
    void linesChanged(bool syncScrollBar);
    void focusChanged();
    void syncScrollBar();
    int rowHeight() const;
    int rowsInSight() const;
    int rowAt(int viewportY) const;
    void scrollTo(int row);

    std::string bytes_;
    std::vector<std::size_t> starts_{0};  // where each row begins; one more for the end
    int selected_ = -1;
    int rowHeight_ = 1;
    bool scrollBarSyncPosted_ = false;
};

}  // namespace ui
