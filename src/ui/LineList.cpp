#include "ui/LineList.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace ui {

LineList::LineList(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    rowHeight_ = rowHeight();
    syncScrollBar();
}

QString LineList::lineText(int row) const {
    const Row& r = rows_[std::size_t(row)];
    return QString::fromUtf8(bytes_.data() + r.from, qsizetype(r.to - r.from));
}

void LineList::clear() {
    bytes_.clear();
    rows_.clear();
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

void LineList::linesChanged(bool syncNow) {
    selected_ = -1;  // a new list has nothing selected, and says nothing about it
    if (syncNow) {
        syncScrollBar();
        verticalScrollBar()->setValue(0);
    }
    viewport()->update();
}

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
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.font = font();
    option.fontMetrics = fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
}

int LineList::rowsInSight() const { return std::max(1, viewport()->height() / rowHeight_); }

QRect LineList::rowRect(int row) const {
    return {0, (row - verticalScrollBar()->value()) * rowHeight_, viewport()->width(), rowHeight_};
}

int LineList::rowAt(int viewportY) const {
    if (viewportY < 0) return -1;
    const int row = verticalScrollBar()->value() + viewportY / rowHeight_;
    return row < count() ? row : -1;
}

void LineList::setSelectedRow(int row) {
    if (row < -1 || row >= count()) row = -1;
    if (row == selected_) return;
    selected_ = row;
    if (row >= 0) scrollTo(row);
    viewport()->update();
    emit selectionChanged();
}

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
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int width = viewport()->width();
    const int textWidth = width - 2 * margin;
    const QRect dirty = event->rect();
    const int first = verticalScrollBar()->value();
    int row = first + std::max(0, dirty.top()) / rowHeight_;
    for (int y = (row - first) * rowHeight_; row < count() && y <= dirty.bottom(); ++row, y += rowHeight_) {
        const bool selected = row == selected_;
        const QRect rect = rowRect(row);
        if (selected) painter.fillRect(rect, pal.brush(group, QPalette::Highlight));
        QString text = lineText(row);
        // Only a line that might not fit is measured; one that does not ends
        // in an ellipsis.
        if (qint64(text.size()) * fm.maxWidth() > textWidth) text = fm.elidedText(text, Qt::ElideRight, textWidth);
        painter.setPen(pal.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(margin, y + (rowHeight_ - fm.height()) / 2 + fm.ascent(), text);
        if (selected && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect;
            focus.backgroundColor = pal.color(group, QPalette::Highlight);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void LineList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    syncScrollBar();
}

void LineList::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        rowHeight_ = rowHeight();
        syncScrollBar();
        viewport()->update();
    }
}

void LineList::keyPressEvent(QKeyEvent* event) {
    const int last = count() - 1;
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
    if (last >= 0) setSelectedRow(std::clamp(row, 0, last));
}

void LineList::mousePressEvent(QMouseEvent* event) {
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

void LineList::focusChanged() {
    update(QRegion(rect()) - QRegion(contentsRect()));
    if (selected_ >= 0) viewport()->update(rowRect(selected_));
}

}  // namespace ui
