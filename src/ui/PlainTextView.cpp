#include "ui/PlainTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ui {

namespace {
constexpr int kMargin = 4;
}

PlainTextView::PlainTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(false);  // drops go to the window
    viewport()->setAcceptDrops(false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setUtf8Text(std::string_view());
}

void PlainTextView::setUtf8Text(std::string_view text) {
    std::string& own = ownBuffer();
    // assign keeps the buffer when it is large enough: a text of the same
    // size as the last one touches no new memory.
    own.assign(text.data(), text.size());
    text_ = buffer_;
    textChanged();
}

void PlainTextView::setUtf8Text(std::shared_ptr<const std::string> text) {
    text_ = text ? std::move(text) : std::make_shared<const std::string>();
    textChanged();
}

void PlainTextView::textChanged() {
    lineStarts_.assign(1, 0);
    longestLine_ = 0;
    findLines(0);
    anchor_ = cursor_ = Pos{};
    viewport()->update();
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void PlainTextView::clear() {
    ownBuffer().clear();
    text_ = buffer_;
    lineStarts_.assign(1, 0);
    longestLine_ = 0;
    anchor_ = cursor_ = Pos{};
    viewport()->update();
    if (scrollBarSyncPosted_) return;
    scrollBarSyncPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (scrollBarSyncPosted_) updateScrollBars();
        },
        Qt::QueuedConnection);
}

// The view's own buffer, to write to: the one it has unless that is handed
// out (then a new one).
std::shared_ptr<const std::string> PlainTextView::utf8Text() const { return text_; }

std::string& PlainTextView::ownBuffer() {
    if (buffer_.use_count() > (text_ == buffer_ ? 2 : 1)) buffer_ = std::make_shared<std::string>();
    return *buffer_;
}

void PlainTextView::setPlainText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    setUtf8Text(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

void PlainTextView::appendText(const QString& text) {
    if (text.isEmpty()) return;
    const std::size_t from = this->text().size();
    // Bytes that are not the view's own alone are copied, never written to.
    if (text_ != buffer_ || buffer_.use_count() > 2) ownBuffer() = *text_;
    text_ = buffer_;
    buffer_->append(text.toUtf8().toStdString());
    findLines(from);
    updateScrollBars();
    viewport()->update();
}

void PlainTextView::findLines(std::size_t from) {
    const char* bytes = text().data();
    const std::size_t size = text().size();
    // The bytes of the longest line that has ended (the last line has not:
    // it is measured once it ends, or at the end of the text).
    std::size_t longest = longestLine_ + 1 < lineCount()
                              ? lineStarts_[std::size_t(longestLine_) + 1] - 1 - lineStarts_[std::size_t(longestLine_)]
                              : 0;
    // A line ends at the line feed at `at`: the one with most bytes decides
    // the width to scroll.
    const auto lineEndsAt = [&](std::size_t at) {
        const std::size_t length = at - lineStarts_.back();
        if (length > longest) {
            longest = length;
            longestLine_ = lineCount() - 1;
        }
        lineStarts_.push_back(at + 1);
    };
    std::size_t i = from;
#if defined(__SSE2__)
    // Sixty-four bytes compared at once: lines of an SFZ text are short, and
    // a search call per line would cost more than the line's bytes.
    const __m128i feed = _mm_set1_epi8('\n');
    const auto feedsIn = [&](std::size_t at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed))));
    };
    for (; i + 64 <= size; i += 64) {
        std::uint64_t found = feedsIn(i) | feedsIn(i + 16) << 16 | feedsIn(i + 32) << 32 | feedsIn(i + 48) << 48;
        for (; found != 0; found &= found - 1) lineEndsAt(i + std::size_t(std::countr_zero(found)));
    }
#endif
    while (i < size) {
        const void* found = std::memchr(bytes + i, '\n', size - i);
        if (!found) break;
        const std::size_t at = std::size_t(static_cast<const char*>(found) - bytes);
        lineEndsAt(at);
        i = at + 1;
    }
    if (size - lineStarts_.back() > longest) longestLine_ = lineCount() - 1;
}

std::string_view PlainTextView::lineBytes(int index) const {
    const std::size_t start = lineStarts_[std::size_t(index)];
    const std::size_t end = index + 1 < lineCount() ? lineStarts_[std::size_t(index) + 1] - 1 : text().size();
    std::string_view l(text().data() + start, end - start);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return l;
}

QString PlainTextView::line(int index) const {
    const std::string_view bytes = lineBytes(index);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

int PlainTextView::lineHeight() const { return fontMetrics().lineSpacing(); }

PlainTextView::Pos PlainTextView::endOfText() const {
    const int last = lineCount() - 1;
    return {last, int(line(last).size())};
}

void PlainTextView::updateScrollBars() {
    scrollBarSyncPosted_ = false;
    const int height = lineHeight();
    const int visible = std::max(1, (viewport()->height() - 2 * kMargin) / height);
    verticalScrollBar()->setRange(0, std::max(0, lineCount() - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const int width = fontMetrics().horizontalAdvance(line(longestLine_)) + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 4);
}

void PlainTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void PlainTextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateScrollBars();
}

// The focus shows on the frame (in styles that draw it there) and on the
// selection: those are repainted, not the scroll bars, also when the focus
// comes and goes with the window's activation.
void PlainTextView::focusInEvent(QFocusEvent*) {
    selectionShown_ = true;
    focusChanged();
}

void PlainTextView::focusOutEvent(QFocusEvent* event) {
    // The view's own context menu keeps the selection in sight.
    if (event->reason() != Qt::PopupFocusReason) selectionShown_ = false;
    focusChanged();
}

void PlainTextView::focusChanged() {
    update(QRegion(rect()) - QRegion(contentsRect()));
    if (!(anchor_ == cursor_)) viewport()->update();
}

void PlainTextView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QFontMetrics fm = fontMetrics();
    const int height = lineHeight();
    const int first = verticalScrollBar()->value();
    const int x0 = kMargin - horizontalScrollBar()->value();
    const Pos from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    const bool selection = selectionShown_ && from < to;
    const QPalette& pal = palette();
    for (int l = first, y = kMargin; l < lineCount() && y < viewport()->height(); ++l, y += height) {
        const QString shown = line(l);
        const int baseline = y + fm.ascent();
        painter.setPen(pal.color(QPalette::Text));
        if (!selection || l < from.line || l > to.line) {
            painter.drawText(x0, baseline, shown);
            continue;
        }
        const int a = l == from.line ? std::min(from.column, int(shown.size())) : 0;
        const int b = l == to.line ? std::min(to.column, int(shown.size())) : int(shown.size());
        const int xa = x0 + fm.horizontalAdvance(shown.left(a));
        int xb = x0 + fm.horizontalAdvance(shown.left(b));
        const int textEnd = xb;
        if (l < to.line) xb += fm.averageCharWidth();  // the line end is selected
        painter.fillRect(QRect(xa, y, xb - xa, height), pal.brush(QPalette::Highlight));
        painter.drawText(x0, baseline, shown);
        // The selected characters again, in the highlighted text colour.
        painter.save();
        painter.setClipRect(QRect(xa, y, textEnd - xa, height));
        painter.setPen(pal.color(QPalette::HighlightedText));
        painter.drawText(x0, baseline, shown);
        painter.restore();
    }
}

PlainTextView::Pos PlainTextView::positionAt(const QPoint& p) const {
    const int l = std::clamp(verticalScrollBar()->value() + (p.y() - kMargin) / lineHeight(), 0, lineCount() - 1);
    const QString text = line(l);
    const int x = p.x() - kMargin + horizontalScrollBar()->value();
    const QFontMetrics fm = fontMetrics();
    // The character boundary nearest to x.
    int lo = 0, hi = static_cast<int>(text.size());
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        const int left = fm.horizontalAdvance(text.left(mid - 1));
        const int right = fm.horizontalAdvance(text.left(mid));
        if ((left + right) / 2 <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    return {l, lo};
}

void PlainTextView::setSelection(Pos anchor, Pos cursor) {
    anchor_ = anchor;
    cursor_ = cursor;
    viewport()->update();
}

QString PlainTextView::selectedText() const {
    const Pos from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    if (!(from < to)) return QString();
    if (from.line == to.line) return line(from.line).mid(from.column, to.column - from.column);
    // Whole lines keep their own line ends, as the text has them.
    const std::size_t afterFirst = lineStarts_[std::size_t(from.line)] + lineBytes(from.line).size();
    const std::size_t lastStart = lineStarts_[std::size_t(to.line)];
    QString selected = line(from.line).mid(from.column);
    selected += QString::fromUtf8(text().data() + afterFirst, qsizetype(lastStart - afterFirst));
    selected += line(to.line).left(to.column);
    return selected;
}

void PlainTextView::selectAll() { setSelection(Pos{}, endOfText()); }

void PlainTextView::copy() const {
    const QString selected = selectedText();
    if (!selected.isEmpty()) QApplication::clipboard()->setText(selected);
}

void PlainTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const Pos pos = positionAt(event->position().toPoint());
    setSelection(event->modifiers() & Qt::ShiftModifier ? anchor_ : pos, pos);
}

void PlainTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint p = event->position().toPoint();
    if (p.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (p.y() > viewport()->height()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    setSelection(anchor_, positionAt(p));
}

void PlainTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click selects the word under the pointer.
    const Pos pos = positionAt(event->position().toPoint());
    const QString text = line(pos.line);
    const auto isWord = [&text](int i) {
        return i >= 0 && i < text.size() && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('_'));
    };
    int a = pos.column, b = pos.column;
    while (isWord(a - 1)) --a;
    while (isWord(b)) ++b;
    setSelection({pos.line, a}, {pos.line, b});
}

void PlainTextView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) return copy();
    if (event->matches(QKeySequence::SelectAll)) return selectAll();
    QScrollBar* v = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); return;
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); return;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); return;
    case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); return;
    case Qt::Key_Home: v->setValue(0); return;
    case Qt::Key_End: v->setValue(v->maximum()); return;
    default: event->ignore();  // Return and the rest go on to the window
    }
}

void PlainTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("Copy"), this, &PlainTextView::copy);
    copyAction->setEnabled(!(anchor_ == cursor_));
    menu.addAction(tr("Select All"), this, &PlainTextView::selectAll);
    menu.exec(event->globalPos());
}

}  // namespace ui
