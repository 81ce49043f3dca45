/*
 * Implements the line list: a row's place comes from the vertical scroll bar's value and one fixed
 * row height, so a row is found or placed by one division or multiplication, with no layout. The
 * keys, the mouse and the program all change the selection through setSelectedRow, which scrolls
 * the row into sight, repaints, tells assistive technology and emits selectionChanged. Painting
 * builds a key from the bytes of the rows in sight and every state that shows, and hands it to
 * painted_ so the viewport can be painted from kept pixels when nothing that shows has changed.
 * Row interfaces for assistive technology are made lazily by LineListAccessible and dropped in
 * linesChanged, which also resets the selection.
 */
#include "ui/LineList.h"

#include "ui/AccessibleFactory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <unordered_map>

namespace ui {

// One row as assistive technology sees it: a list item whose name is the
// row's text. It holds the list and the row's index, nothing of its text.
class LineListRow : public QAccessibleInterface {
public:
    // The list is held through a QPointer, which turns null when the list is destroyed, so an
    // orphaned row reports itself invalid.
    LineListRow(LineList* list, int row) : list_(list), row_(row) {}

    // An interface made for row 5 turns invalid once the list holds 5 lines or fewer.
    bool isValid() const override { return list_ && row_ < list_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // Only the name has text, and it is read from the list on each call, so it follows the lines
    // without keeping a copy.
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? list_->lineText(row_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    // The rectangle is empty while the row is scrolled out of the viewport. Example: with a row
    // height of 20 and a scroll value of 10, row 12 lies at viewport y 40 and is mapped to screen
    // coordinates.
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect r = list_->rowRect(row_);
        if (!r.intersects(list_->viewport()->rect())) return {};
        return {list_->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }

    // A row is focused only when it is selected and the list has the keyboard focus. It is
    // offscreen when its rectangle misses the viewport.
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        const bool selected = list_->selectedRow() == row_;
        s.selected = selected;
        s.focused = selected && list_->hasFocus();
        if (!list_->rowRect(row_).intersects(list_->viewport()->rect())) s.offscreen = true;
        return s;
    }

    const LineList* list() const { return list_; }
    int row() const { return row_; }

private:
    QPointer<LineList> list_;
    int row_;
};

// The list as assistive technology sees it: one child per row. A row's
// interface is made the first time it is asked for and kept until the lines
// change.
class LineListAccessible : public QAccessibleWidget {
public:
    explicit LineListAccessible(LineList* list) : QAccessibleWidget(list, QAccessible::List) {}
    // Deleting the registered row interfaces here keeps them from outliving the list's own
    // interface.
    ~LineListAccessible() override { forgetRows(); }

    LineList* list() const { return static_cast<LineList*>(widget()); }

    int childCount() const override { return list()->count(); }

    // Registering hands the new interface to Qt's accessibility cache. rows_ keeps only its id,
    // and a later call looks it up by that id.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= list()->count()) return nullptr;
        if (const auto found = rows_.find(index); found != rows_.end())
            return QAccessible::accessibleInterface(found->second);
        auto* row = new LineListRow(list(), index);
        rows_.emplace(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    // Only valid rows of this very list have an index.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const LineListRow*>(child);
        return row && row->list() == list() && row->isValid() ? row->row() : -1;
    }

    // A point below the last row gives no child, because rowAt answers -1 there.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint p = list()->viewport()->mapFromGlobal(QPoint(x, y));
        if (!list()->viewport()->rect().contains(p)) return nullptr;
        const int row = list()->rowAt(p.y());
        return row >= 0 ? child(row) : nullptr;
    }

    // The focused child is the selected row, and only while the list has focus.
    QAccessibleInterface* focusChild() const override {
        return list()->hasFocus() && list()->selectedRow() >= 0 ? child(list()->selectedRow()) : nullptr;
    }

    // The rows' interfaces go: the rows they stood for are gone.
    void forgetRows() {
        for (const auto& [row, id] : rows_) QAccessible::deleteAccessibleInterface(id);
        rows_.clear();
    }

private:
    // It is mutable because child() is const but fills the cache.
    mutable std::unordered_map<int, QAccessible::Id> rows_;
};

LineList::LineList(QWidget* parent) : QAbstractScrollArea(parent) {
    installAccessibleFactory<LineList, LineListAccessible>();
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // rowHeight_ must be set before syncScrollBar, because rowsInSight divides by it. rowHeight
    // never answers less than 1.
    rowHeight_ = rowHeight();
    syncScrollBar();
}

// row must lie in 0..count()-1. The bytes are decoded from UTF-8 on every call.
QString LineList::lineText(int row) const {
    const std::string_view line = lines_[std::size_t(row)];
    return QString::fromUtf8(line.data(), qsizetype(line.size()));
}

// The rows and the selection go at once, but the scroll bar's range is set later by one queued
// call. If setLines follows in the same pass, it syncs with the new count and clears the flag, and
// the queued call then does nothing.
void LineList::clear() {
    lines_.clear();
    linesChanged(false);
    if (scrollBarSyncPosted_) return;
    scrollBarSyncPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (scrollBarSyncPosted_) syncScrollBar();
        },
        Qt::QueuedConnection);
}

// The selection is reset without emitting selectionChanged.
void LineList::linesChanged(bool syncNow) {
    selected_ = -1;  // a new list has nothing selected, and says nothing about it
    if (syncNow) {
        syncScrollBar();
        verticalScrollBar()->setValue(0);
    }
    viewport()->update();
    if (QAccessible::isActive()) {
        if (auto* iface = dynamic_cast<LineListAccessible*>(QAccessible::queryAccessibleInterface(this)))
            iface->forgetRows();
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

// Example: 100 lines with 20 in sight give the range 0..80 and a page step of 20. Clearing the
// flag stops a queued sync that is still pending from repeating this.
void LineList::syncScrollBar() {
    scrollBarSyncPosted_ = false;
    QScrollBar* bar = verticalScrollBar();
    const int inSight = rowsInSight();
    bar->setRange(0, std::max(0, count() - inSight));
    bar->setPageStep(inSight);
    bar->setSingleStep(1);
}

// As high as the style makes an item view's row of one line in this font.
int LineList::rowHeight() const {
    // The style is asked for an item view row holding "Xg", which is a capital and a descender, in
    // this widget's font.
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.font = font();
    option.fontMetrics = fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
}

// Only whole rows count here. Example: a viewport 95 high with rows 20 high gives 4.
int LineList::rowsInSight() const { return std::max(1, viewport()->height() / rowHeight_); }

// Rows above the scroll value get a negative y.
QRect LineList::rowRect(int row) const {
    return {0, (row - verticalScrollBar()->value()) * rowHeight_, viewport()->width(), rowHeight_};
}

// Example: scroll value 10, y 45 and row height 20 give row 12, or -1 if the list has 12 rows or
// fewer.
int LineList::rowAt(int viewportY) const {
    if (viewportY < 0) return -1;
    const int row = verticalScrollBar()->value() + viewportY / rowHeight_;
    return row < count() ? row : -1;
}

// Any index outside the rows means no selection. Selecting the row already selected sends nothing
// and emits nothing.
void LineList::setSelectedRow(int row) {
    if (row < -1 || row >= count()) row = -1;
    if (row == selected_) return;
    selected_ = row;
    if (row >= 0) scrollTo(row);
    viewport()->update();
    if (row >= 0 && QAccessible::isActive()) {
        QAccessibleEvent selection(this, QAccessible::Selection);
        selection.setChild(row);
        QAccessible::updateAccessibility(&selection);
        if (hasFocus()) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(row);
            QAccessible::updateAccessibility(&focus);
        }
    }
    emit selectionChanged();
}

// The list scrolls just enough to show the row. Example: value 10, 4 rows in sight and row 15 set
// the value to 12, showing rows 12 to 15.
void LineList::scrollTo(int row) {
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + rowsInSight())
        bar->setValue(row - rowsInSight() + 1);
}

void LineList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QFontMetrics fm = fontMetrics();
    const QPalette& pal = palette();
    // A disabled list takes the disabled colours, whether or not its window is active.
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    // The margin is the focus frame's horizontal margin plus one pixel, on each side of the text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int width = viewport()->width();
    const int textWidth = width - 2 * margin;
    const QRect dirty = event->rect();
    const int first = verticalScrollBar()->value();
    // What is painted: the rows in sight, where they are, the selected row
    // and how the style shows it, and the colours (the rest the kept pixels
    // keep themselves).
    QStyleOption state;
    state.initFrom(this);
    QByteArray key;
    // Unlike rowsInSight, rows cut off at the bottom count too: a height of 95 with rows 20 high
    // gives (94/20)+1 = 5 rows, capped by the rows left after first.
    const int inSight = std::clamp(count() - first, 0, std::max(0, viewport()->height() - 1) / rowHeight_ + 1);
    for (int r = first; r < first + inSight; ++r) {
        const std::string_view bytes = lines_[std::size_t(r)];
        // Each line's length goes before its bytes, so the lines "ab","c" and "a","bc" give
        // different keys.
        PaintedPixels::appendToKey(key, {qint64(bytes.size())});
        key.append(bytes.data(), qsizetype(bytes.size()));
    }
    // The style's address stands for the style, so a change of style changes the key.
    PaintedPixels::appendToKey(key, {first, inSight, selected_, hasFocus(), group, qint64(state.state), pal.cacheKey(),
                                     qint64(reinterpret_cast<quintptr>(style())), rowHeight_, margin});
    // When painted_ paints from the pixels kept for an equal key, nothing is drawn anew.
    if (painted_.paintKept(painter, viewport(), key)) return;
    // Painting starts at the first row that the dirty rectangle touches and stops below its
    // bottom.
    int row = first + std::max(0, dirty.top()) / rowHeight_;
    for (int y = (row - first) * rowHeight_; row < count() && y <= dirty.bottom(); ++row, y += rowHeight_) {
        const bool selected = row == selected_;
        const QRect rect = rowRect(row);
        if (selected) painter.fillRect(rect, pal.brush(group, QPalette::Highlight));
        // The baseline centres the font's height in the row: a row 20 high with a font 16 high and
        // an ascent of 12 puts it 14 below the row's top.
        painter.setPen(pal.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // A line that does not fit ends in an ellipsis.
        shaped_.drawElided(painter, margin, y + (rowHeight_ - fm.height()) / 2 + fm.ascent(), lineText(row), fm,
                           textWidth);
        // The focus frame is drawn only on the selected row, and only while the list has focus.
        if (selected && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect;
            focus.backgroundColor = pal.color(group, QPalette::Highlight);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
    // The region just painted is kept with its key for the next paint.
    painted_.keep(painter, viewport(), event->region(), std::move(key));
}

void LineList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new height changes how many rows fit, and so the page step and the range.
    syncScrollBar();
}

void LineList::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // A new font or style can change the row height, on which every row position depends.
        rowHeight_ = rowHeight();
        syncScrollBar();
        viewport()->update();
    }
}

void LineList::keyPressEvent(QKeyEvent* event) {
    const int last = count() - 1;
    // A page moves one row fewer than fit, so one row stays in sight. With no selection, Up, Down,
    // PageUp and Home all select row 0, and PageDown selects row step.
    const int step = std::max(1, rowsInSight() - 1);
    int row = selected_;
    switch (event->key()) {
    case Qt::Key_Up: row = row < 0 ? 0 : row - 1; break;
    case Qt::Key_Down: row = row + 1; break;
    case Qt::Key_PageUp: row = row < 0 ? 0 : row - step; break;
    case Qt::Key_PageDown: row = row < 0 ? step : row + step; break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = last; break;
    default: event->ignore(); return;  // Return and the rest go on to the window
    }
    // An empty list selects nothing.
    if (last >= 0) setSelectedRow(std::clamp(row, 0, last));
}

void LineList::mousePressEvent(QMouseEvent* event) {
    // Buttons other than the left one go to the scroll area.
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    // A press below the last row keeps the selection.
    const int row = rowAt(event->position().toPoint().y());
    if (row >= 0) setSelectedRow(row);
}

// The focus shows on the frame (in styles that draw it there) and on the
// selected row: those are repainted, not the scroll bar (which is what the
// whole list's repaint costs most), also when the focus comes and goes with
// the window's activation.
void LineList::focusInEvent(QFocusEvent*) { focusChanged(); }

void LineList::focusOutEvent(QFocusEvent*) { focusChanged(); }

// The region is the frame: the widget's rectangle less its contents. The selected row is the only
// row repainted.
void LineList::focusChanged() {
    update(QRegion(rect()) - QRegion(contentsRect()));
    if (selected_ >= 0) viewport()->update(rowRect(selected_));
}

}  // namespace ui
