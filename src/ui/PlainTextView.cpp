/*
 * Shows read-only UTF-8 text, one line per line feed, in a scroll area; the user can select, copy
 * and scroll but never edit. The text lives in a shared string. text_ is what is shown, and
 * buffer_ is the view's own writable string. After each change, findLines indexes the byte offsets
 * where lines start, and textReplaced counts textVersion_ up so the accessible interface rebuilds
 * its starts in UTF-16 units. A position is a line and a column, the column counted in UTF-16
 * units of the line without its line end. anchor_ and cursor_ bound the selection. The vertical
 * scroll bar counts lines; the horizontal one counts pixels.
 */
#include "ui/PlainTextView.h"

#include "platform/FaultPoint.h"
#include "platform/LineIndex.h"
#include "ui/AccessibleFactory.h"
#include "ui/GlyphReach.h"
#include "ui/Guard.h"

#include <QAccessible>
#include <QAccessibleWidget>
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

namespace ui {

namespace {
// Pixels left empty around the text. paintEvent, positionAt, updateScrollBars and characterRect
// all add or subtract it, so all four must keep agreeing on it.
constexpr int kMargin = 4;
}

// The view as assistive technology sees it: read-only text. Offsets count
// UTF-16 units of the whole text, line ends included, as toPlainText() has
// them. Where each line starts in those units is found the first time it is
// needed after the text changed (the lines of plain ASCII are not decoded);
// a range asked for converts only the lines it spans.
class PlainTextViewAccessible : public ReadOnlyTextAccessible {
public:
    explicit PlainTextViewAccessible(PlainTextView* view) : ReadOnlyTextAccessible(view) {}

    PlainTextView* view() const { return static_cast<PlainTextView*>(widget()); }

    QAccessible::State state() const override {
        QAccessible::State s = ReadOnlyTextAccessible::state();
        s.multiLine = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        return guardedOr("PlainTextView accessible text", QString(), [&]() -> QString {
            // Value is the whole text; every other kind, such as the name, comes from the widget's
            // own interface.
            if (t == QAccessible::Value) return view()->toPlainText();
            return QAccessibleWidget::text(t);
        });
    }

    // The text has no child objects: no line is exposed as an object of its own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // The text interface.
    int characterCount() const override {
        // The last entry of starts() is the whole text's length in UTF-16 units, line ends
        // included.
        return guardedOr("PlainTextView accessible count", 0, [&] { return starts().back(); });
    }

    QString text(int startOffset, int endOffset) const override {
        return guardedOr("PlainTextView accessible text", QString(), [&]() -> QString {
            const std::vector<int>& at = starts();
            // Offsets are clamped to the text, and the end never comes before the start: (-5, 3)
            // reads as (0, 3), and (8, 2) gives nothing.
            const int from = std::clamp(startOffset, 0, at.back());
            const int to = std::clamp(endOffset, from, at.back());
            if (from == to) return QString();
            const int first = lineOf(from), last = lineOf(to - 1);
            // The byte span includes the line feeds, matching starts(), which counted them too.
            const std::size_t a = view()->lineStarts_[std::size_t(first)], b = spanEnd(last);
            return QString::fromUtf8(view()->text().data() + a, qsizetype(b - a))
                .mid(from - at[std::size_t(first)], to - from);
        });
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        return guardedOr("PlainTextView accessible text", QString(), [&]() -> QString {
            // Word and character boundaries go to the default of the text interface.
            if (boundary != QAccessible::LineBoundary && boundary != QAccessible::ParagraphBoundary)
                return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
            const std::vector<int>& at = starts();
            // An offset equal to the length is allowed: it is the end of the text, in the last
            // line.
            if (offset < 0 || offset > at.back()) {
                *startOffset = *endOffset = -1;
                return QString();
            }
            const int l = lineOf(offset);
            *startOffset = at[std::size_t(l)];
            *endOffset = at[std::size_t(l) + 1];
            return text(*startOffset, *endOffset);
        });
    }

    // There is at most one selection, and none when the anchor and cursor meet.
    int selectionCount() const override { return view()->anchor_ == view()->cursor_ ? 0 : 1; }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        guarded("PlainTextView accessible selection", [&] {
            *startOffset = *endOffset = 0;
            if (selectionIndex != 0 || selectionCount() == 0) return;
            // The anchor may lie after the cursor; the range is reported in order.
            const int a = offsetOf(view()->anchor_), c = offsetOf(view()->cursor_);
            *startOffset = std::min(a, c);
            *endOffset = std::max(a, c);
        });
    }

    int cursorPosition() const override {
        return guardedOr("PlainTextView accessible cursor", 0, [&] { return offsetOf(view()->cursor_); });
    }

    // Selecting and moving the cursor leave the text as it is.
    // Guarded in setSelection.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        guarded("PlainTextView accessible selection", [&] {
            // The selection collapses onto the cursor, which stays where it is.
            if (selectionIndex == 0) view()->setSelection(view()->cursor_, view()->cursor_);
        });
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        guarded("PlainTextView accessible selection", [&] {
            // posOf clamps offsets, so an offset past the end selects up to the text's end.
            if (selectionIndex == 0) view()->setSelection(posOf(startOffset), posOf(endOffset));
        });
    }
    void setCursorPosition(int position) override {
        guarded("PlainTextView accessible cursor", [&] {
            const PlainTextView::Pos p = posOf(position);
            view()->setSelection(p, p);
        });
    }

    QRect characterRect(int offset) const override {
        return guardedOr("PlainTextView accessible rect", QRect(), [&]() -> QRect {
            PlainTextView* v = view();
            const PlainTextView::Pos p = posOf(offset);
            const QString line = v->line(p.line);
            const QFontMetrics fm = v->fontMetrics();
            // x starts at the margin, less the horizontal scroll, plus the advance of the
            // characters before the column.
            const int x = kMargin - v->horizontalScrollBar()->value() + fm.horizontalAdvance(line.left(p.column));
            const int y = kMargin + (p.line - v->verticalScrollBar()->value()) * v->lineHeight();
            // At a line's end there is no character, so the font's average character width is
            // given, keeping the rectangle from being empty.
            const int width =
                p.column < line.size() ? fm.horizontalAdvance(line.mid(p.column, 1)) : fm.averageCharWidth();
            return {v->viewport()->mapToGlobal(QPoint(x, y)), QSize(width, v->lineHeight())};
        });
    }

    int offsetAtPoint(const QPoint& point) const override {
        return guardedOr("PlainTextView accessible offset", -1, [&]() -> int {
            const QPoint p = view()->viewport()->mapFromGlobal(point);
            // A point outside the viewport has no offset and gives -1.
            if (!view()->viewport()->rect().contains(p)) return -1;
            return offsetOf(view()->positionAt(p));
        });
    }

    void scrollToSubstring(int startIndex, int) override {
        guarded("PlainTextView accessible scroll", [&] {
            QScrollBar* bar = view()->verticalScrollBar();
            const int l = posOf(startIndex).line;
            // The view scrolls only when the line lies outside the page shown, and then it puts
            // that line at the top.
            if (l < bar->value() || l >= bar->value() + bar->pageStep()) bar->setValue(l);
        });
    }

    // The line is clamped to the text, and the column to the line's span, line end included. A
    // negative column counts as 0. On a line "ab\n" starting at 0, Pos{0, 9} gives min(9, 3) = 3,
    // the next line's start.
    int offsetOf(PlainTextView::Pos p) const {
        const std::vector<int>& at = starts();
        const auto l = std::size_t(std::clamp(p.line, 0, view()->lineCount() - 1));
        return std::min(at[l] + std::max(0, p.column), at[l + 1]);
    }

private:
    // Where line `l`'s bytes end, its line end included.
    std::size_t spanEnd(int l) const {
        const PlainTextView* v = view();
        // The last line has no line feed and ends at the text's end.
        return l + 1 < v->lineCount() ? v->lineStarts_[std::size_t(l) + 1] : v->text().size();
    }

    // The line that holds the unit at `offset` (the last line for the end).
    int lineOf(int offset) const {
        const std::vector<int>& at = starts();
        const auto after = std::upper_bound(at.begin(), at.end() - 1, offset);
        return std::clamp(int(after - at.begin()) - 1, 0, view()->lineCount() - 1);
    }

    PlainTextView::Pos posOf(int offset) const {
        const std::vector<int>& at = starts();
        const int o = std::clamp(offset, 0, at.back());
        const int l = lineOf(o);
        // The column is limited to the line's characters without its line end, so an offset on a
        // line feed or a carriage return becomes the line's end.
        return {l, std::min(o - at[std::size_t(l)], int(view()->line(l).size()))};
    }

    // Where each line starts in UTF-16 units, and the end of the text last.
    const std::vector<int>& starts() const {
        const PlainTextView* v = view();
        // The starts are rebuilt when the text's version has moved or their count does not fit the
        // lines. An empty starts_ never fits while there is a line.
        if (startsVersion_ == v->textVersion_ && starts_.size() == std::size_t(v->lineCount()) + 1) return starts_;
        const char* bytes = v->text().data();
        starts_.assign(1, 0);
        starts_.reserve(std::size_t(v->lineCount()) + 1);
        for (int l = 0; l < v->lineCount(); ++l) {
            const std::size_t a = v->lineStarts_[std::size_t(l)], b = spanEnd(l);
            // An ASCII byte is one UTF-16 unit, so only lines with other bytes are decoded to
            // count their units.
            const bool ascii = std::all_of(bytes + a, bytes + b, [](char c) { return (unsigned char)c < 0x80; });
            const auto units = ascii ? qsizetype(b - a) : QString::fromUtf8(bytes + a, qsizetype(b - a)).size();
            starts_.push_back(starts_.back() + int(units));
        }
        startsVersion_ = v->textVersion_;
        return starts_;
    }

    mutable std::vector<int> starts_;
    mutable unsigned startsVersion_ = ~0u;
};

// The constructor calls measureFont before setUtf8Text, because setUtf8Text lays out the scroll
// bars from the line height that measureFont sets.
PlainTextView::PlainTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    installAccessibleFactory<PlainTextView, PlainTextViewAccessible>();
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(false);  // drops go to the window
    viewport()->setAcceptDrops(false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    measureFont();
    setUtf8Text(std::string_view());
}

void PlainTextView::setUtf8Text(std::string_view text) {
    // ownBuffer gives a fresh string when the current one is held elsewhere, so text handed out by
    // utf8Text never changes under its holder.
    std::string& own = ownBuffer();
    // assign keeps the buffer when it is large enough: a text of the same
    // size as the last one touches no new memory.
    own.assign(text.data(), text.size());
    text_ = buffer_;
    textChanged();
}

void PlainTextView::setUtf8Text(std::shared_ptr<const std::string> text) {
    // A null text becomes an empty string, so text_ is never null. The string is shared with the
    // caller, not copied.
    text_ = text ? std::move(text) : std::make_shared<const std::string>();
    textChanged();
}

void PlainTextView::textChanged() {
    findLines();
    // Old positions may lie past the new text, so the selection and cursor go back to the start.
    anchor_ = cursor_ = Pos{};
    viewport()->update();
    updateScrollBars();
    // The ranges are set first, then both bars return to their start.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // Bumping textVersion_ here makes the accessible interface recount its starts on its next
    // call.
    textReplaced();
}

void PlainTextView::clear() {
    ownBuffer().clear();
    text_ = buffer_;
    textChanged();
}

std::shared_ptr<const std::string> PlainTextView::utf8Text() const { return text_; }

// The view's own buffer, to write to: the one it has unless that is handed
// out (then a new one).
std::string& PlainTextView::ownBuffer() {
    // The view itself holds buffer_ once, and a second time through text_ while it is shown. Any
    // count above that means someone else holds it. After utf8Text() has been handed out for the
    // shown buffer, the count is 3, which is more than 2, so a new string is made.
    if (buffer_.use_count() > (text_ == buffer_ ? 2 : 1)) buffer_ = std::make_shared<std::string>();
    return *buffer_;
}

void PlainTextView::setPlainText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    setUtf8Text(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

void PlainTextView::appendText(const QString& text) {
    if (text.isEmpty()) return;
    // Bytes that are not the view's own alone are copied, never written to.
    if (text_ != buffer_ || buffer_.use_count() > 2) ownBuffer() = *text_;
    text_ = buffer_;
    buffer_->append(text.toUtf8().toStdString());
    // The whole text is indexed again, but the selection and scroll positions are kept, unlike in
    // textChanged.
    findLines();
    updateScrollBars();
    viewport()->update();
    textReplaced();
}

void PlainTextView::textReplaced() {
    ++textVersion_;
    // The version counts up whether or not assistive technology is listening; the event is sent
    // only when it is.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

void PlainTextView::findLines() {
    platform::LineIndex index = platform::IndexLines(text());
    lineStarts_ = std::move(index.starts);
    longestLine_ = index.longest;
}

std::string_view PlainTextView::lineBytes(int index) const {
    const std::size_t start = lineStarts_[std::size_t(index)];
    // The line feed is left out: a line other than the last ends one byte before the next line's
    // start.
    const std::size_t end = index + 1 < lineCount() ? lineStarts_[std::size_t(index) + 1] - 1 : text().size();
    std::string_view l(text().data() + start, end - start);
    // A carriage return before the line feed is dropped too, so lines ending in CRLF show and
    // select without it.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return l;
}

QString PlainTextView::line(int index) const {
    const std::string_view bytes = lineBytes(index);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// A line holds its glyphs whole, accents of capitals and descenders
// included, with one pixel row to spare: the lines never touch.
void PlainTextView::measureFont() {
    const GlyphReach reach = glyphReach(font());
    // The baseline sits as far below the line's top as the glyphs reach upward, so the tallest
    // accent begins at the line's top.
    baseline_ = reach.above;
    // For example, with a line spacing of 15 and glyphs reaching 12 above and 4 below, the line
    // height is max(15, 17) = 17.
    lineHeight_ = std::max(fontMetrics().lineSpacing(), reach.above + reach.below + 1);
}

PlainTextView::Pos PlainTextView::endOfText() const {
    const int last = lineCount() - 1;
    // The end column counts the UTF-16 units of the last line, without its line end.
    return {last, int(line(last).size())};
}

void PlainTextView::updateScrollBars() {
    const int height = lineHeight();
    // The page holds the whole lines that fit between the margins, at least one. A 200-pixel
    // viewport with 17-pixel lines holds (200-8)/17 = 11. The range lets the last line reach the
    // bottom, so 100 lines scroll from 0 to 89.
    const int visible = std::max(1, (viewport()->height() - 2 * kMargin) / height);
    verticalScrollBar()->setRange(0, std::max(0, lineCount() - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    // The horizontal range is however much the widest line, plus both margins, overflows the
    // viewport.
    const int width = longestLineWidth() + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 4);
}

// The line with most bytes stands for the widest.
int PlainTextView::longestLineWidth() const { return fontMetrics().horizontalAdvance(line(longestLine_)); }

void PlainTextView::resizeEvent(QResizeEvent* event) {
    guarded("PlainTextView resize", [&] {
        QAbstractScrollArea::resizeEvent(event);
        updateScrollBars();
    });
}

void PlainTextView::changeEvent(QEvent* event) {
    guarded("PlainTextView change", [&] {
        QAbstractScrollArea::changeEvent(event);
        // A font change alters the line height and the line widths, so both are measured again.
        if (event->type() == QEvent::FontChange) {
            measureFont();
            updateScrollBars();
        }
    });
}

// The focus shows on the frame (in styles that draw it there) and on the
// selection: those are repainted, not the scroll bars, also when the focus
// comes and goes with the window's activation.
void PlainTextView::focusInEvent(QFocusEvent*) {
    guarded("PlainTextView focus in", [&] {
        // selectionShown_ decides whether paintEvent highlights the selection.
        selectionShown_ = true;
        focusChanged();
    });
}

void PlainTextView::focusOutEvent(QFocusEvent* event) {
    guarded("PlainTextView focus out", [&] {
        // The view's own context menu keeps the selection in sight.
        if (event->reason() != Qt::PopupFocusReason) selectionShown_ = false;
        focusChanged();
    });
}

void PlainTextView::focusChanged() {
    // The frame is the part outside contentsRect. The viewport is repainted only when there is a
    // selection whose look changes with the focus.
    update(QRegion(rect()) - QRegion(contentsRect()));
    if (!(anchor_ == cursor_)) viewport()->update();
}

void PlainTextView::paintEvent(QPaintEvent* event) {
    guarded("PlainTextView paint", [&] {
        QPainter painter(viewport());
        const QFontMetrics fm = fontMetrics();
        const int height = lineHeight();
        const int first = verticalScrollBar()->value();
        const int x0 = kMargin - horizontalScrollBar()->value();
        const Pos from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
        // The selection is highlighted only while it is shown and not empty.
        const bool selection = selectionShown_ && from < to;
        const QPalette& pal = palette();
        // The lines that meet the region to paint.
        const QRect dirty = event->rect();
        // This is the first line that meets the dirty rectangle. std::max keeps it from going
        // above the first line shown. With 17-pixel lines, a dirty top of 30 gives (30-4)/17 = 1
        // line below the first.
        const int top = std::max(first, first + (dirty.top() - kMargin) / height);
        // last is exclusive: it is one past the line holding the dirty rectangle's bottom, and
        // never past the text. A bottom of 60 gives 56/17 + 1 = 4 lines below the first.
        const int last = std::min(lineCount(), first + std::max(0, dirty.bottom() - kMargin) / height + 1);
        for (int l = top, y = kMargin + (top - first) * height; l < last; ++l, y += height) {
            const QString shown = line(l);
            const int baseline = y + baseline_;
            painter.setPen(pal.color(QPalette::Text));
            // A line outside the selection is drawn once, in the text colour.
            if (!selection || l < from.line || l > to.line) {
                painter.drawText(x0, baseline, shown);
                continue;
            }
            // The columns are clamped to the line's length, because positions may lie beyond it.
            const int a = l == from.line ? std::min(from.column, int(shown.size())) : 0;
            const int b = l == to.line ? std::min(to.column, int(shown.size())) : int(shown.size());
            const int xa = x0 + fm.horizontalAdvance(shown.left(a));
            int xb = x0 + fm.horizontalAdvance(shown.left(b));
            const int textEnd = xb;
            if (l < to.line) xb += fm.averageCharWidth();  // the line end is selected
            painter.fillRect(QRect(xa, y, xb - xa, height), pal.brush(QPalette::Highlight));
            // The line is drawn whole and then again, clipped to the selected characters, in the
            // highlighted colour. A glyph that straddles the selection's edge takes each colour on
            // its own side.
            painter.drawText(x0, baseline, shown);
            // The selected characters again, in the highlighted text colour.
            painter.save();
            painter.setClipRect(QRect(xa, y, textEnd - xa, height));
            painter.setPen(pal.color(QPalette::HighlightedText));
            painter.drawText(x0, baseline, shown);
            painter.restore();
        }
    });
}

PlainTextView::Pos PlainTextView::positionAt(const QPoint& p) const {
    // The line comes from y and is clamped, so a point above or below the text maps to the first
    // or last line.
    const int l = std::clamp(verticalScrollBar()->value() + (p.y() - kMargin) / lineHeight(), 0, lineCount() - 1);
    const QString text = line(l);
    const int x = p.x() - kMargin + horizontalScrollBar()->value();
    const QFontMetrics fm = fontMetrics();
    // The character boundary nearest to x.
    int lo = 0, hi = static_cast<int>(text.size());
    // A binary search finds the boundary nearest to x: boundary mid is taken when x is at or past
    // the middle of the character before it. With advances 0, 8 and 16, x = 5 takes boundary 1 (5
    // ≥ 4) but not boundary 2 (5 < 12), so the result is column 1.
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        // Each step measures a prefix of the line, so a long line costs one measurement of up to
        // its whole length per step.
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
    // The repaint is requested either way; the selection and cursor events go out only while
    // assistive technology is active.
    if (!QAccessible::isActive()) return;
    // The interface found may not be this view's own kind; dynamic_cast checks that before
    // offsetOf is used.
    if (auto* iface = dynamic_cast<PlainTextViewAccessible*>(QAccessible::queryAccessibleInterface(this))) {
        const int a = iface->offsetOf(anchor), c = iface->offsetOf(cursor);
        QAccessibleTextSelectionEvent selection(this, std::min(a, c), std::max(a, c));
        QAccessible::updateAccessibility(&selection);
        QAccessibleTextCursorEvent moved(this, c);
        QAccessible::updateAccessibility(&moved);
    }
}

QString PlainTextView::selectedText() const {
    const Pos from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    if (!(from < to)) return QString();
    // Within one line, the columns cut the selection from that line's text.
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
    platform::faultPoint("selection copied");
    const QString selected = selectedText();
    // An empty selection leaves the clipboard as it was.
    if (!selected.isEmpty()) QApplication::clipboard()->setText(selected);
}

void PlainTextView::mousePressEvent(QMouseEvent* event) {
    guarded("PlainTextView mouse press", [&] {
        if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
        const Pos pos = positionAt(event->position().toPoint());
        // With Shift, the anchor stays and the selection stretches to the click; without it, both
        // ends move to the click.
        setSelection(event->modifiers() & Qt::ShiftModifier ? anchor_ : pos, pos);
    });
}

void PlainTextView::mouseMoveEvent(QMouseEvent* event) {
    guarded("PlainTextView mouse move", [&] {
        if (!(event->buttons() & Qt::LeftButton)) return;
        const QPoint p = event->position().toPoint();
        // Dragging above or below the viewport scrolls one line for each move event.
        if (p.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        if (p.y() > viewport()->height()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        setSelection(anchor_, positionAt(p));
    });
}

void PlainTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    guarded("PlainTextView double click", [&] {
        // A double click selects the word under the pointer.
        const Pos pos = positionAt(event->position().toPoint());
        const QString text = line(pos.line);
        const auto isWord = [&text](int i) {
            // A word is made of letters, digits and underscores.
            return i >= 0 && i < text.size() && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('_'));
        };
        // The selection grows left and right from the column. A click away from a word gives an
        // empty selection at that column.
        int a = pos.column, b = pos.column;
        while (isWord(a - 1)) --a;
        while (isWord(b)) ++b;
        setSelection({pos.line, a}, {pos.line, b});
    });
}

void PlainTextView::keyPressEvent(QKeyEvent* event) {
    guarded("PlainTextView key", [&] {
        // The arrow and page keys below scroll the view; the cursor never moves with them.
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
    });
}

void PlainTextView::contextMenuEvent(QContextMenuEvent* event) {
    guarded("PlainTextView context menu", [&] {
        // The actions run from the menu's own event loop: guarded each.
        QMenu menu(this);
        QAction* copyAction =
            menu.addAction(tr("Copy"), this, [this] { guarded("PlainTextView Copy", [this] { copy(); }); });
        // Copy is disabled while nothing is selected.
        copyAction->setEnabled(!(anchor_ == cursor_));
        menu.addAction(tr("Select All"), this,
                       [this] { guarded("PlainTextView Select All", [this] { selectAll(); }); });
        // exec returns once the menu closes, after any action chosen has run.
        menu.exec(event->globalPos());
    });
}

}  // namespace ui
