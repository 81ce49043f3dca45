#pragma once
// A list box of read-only text lines, one row per line, for lists of many
// thousand lines (the chunk listing). The list keeps one UTF-8 text and the
// places where its lines start, made once and shared: lines handed over as
// conversion::TextLines are kept as they are, other lines are copied into
// one text, and no row makes an item or a string of its own; a row becomes a
// QString only when it is painted. Every row has the height of one line, so
// the list lays out nothing: it paints the rows in sight. One row at a time
// can be selected, with the mouse or the keys. Assistive technology sees a
// list whose items are the rows, each made when it is asked for.

#include "conversion/ResultLists.h"

#include "ui/PaintedPixels.h"
#include "ui/ShapedLineCache.h"

#include <QAbstractScrollArea>
#include <QRect>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class LineList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LineList(QWidget* parent = nullptr);

    // Shows `lines`, replacing what was shown; the list shares their text.
    void setLines(conversion::TextLines lines) {
        lines_ = std::move(lines);
        linesChanged(true);
    }
    // The same for any range of texts that convert to std::string_view: their
    // bytes are copied once, into one text.
    template <class Lines>
    void setLines(const Lines& lines) {
        std::string bytes;
        std::vector<std::uint32_t> starts;
        for (std::string_view line : lines) {
            starts.push_back(std::uint32_t(bytes.size()));
            bytes.append(line);
        }
        setLines(conversion::TextLines(std::move(bytes), {}, std::move(starts)));
    }
    // Shows no rows. The scroll bar follows at the next pass of the event
    // loop, so lines set before then leave it as it was when they fill the
    // list as far as the old ones did.
    void clear();

    int count() const { return int(lines_.size()); }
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

    conversion::TextLines lines_;
    int selected_ = -1;
    int rowHeight_ = 1;
    bool scrollBarSyncPosted_ = false;
    ShapedLineCache shaped_;  // the glyphs of the rows painted last
    PaintedPixels painted_;   // the viewport as painted last
};

}  // namespace ui
