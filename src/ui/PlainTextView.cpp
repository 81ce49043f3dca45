#include "ui/PlainTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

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
    setPlainText(QString());
}

void PlainTextView::setPlainText(const QString& text) {
    text_ = text;
    lineStarts_.assign(1, 0);
    longestLine_ = 0;
    findLines(0);
    anchor_ = cursor_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

void PlainTextView::appendText(const QString& text) {
    if (text.isEmpty()) return;
    const int from = static_cast<int>(text_.size());
    text_ += text;
    findLines(from);
    updateScrollBars();
    viewport()->update();
}

void PlainTextView::findLines(int from) {
    const QChar* chars = text_.constData();
    const int size = static_cast<int>(text_.size());
    for (int i = from; i < size; ++i)
        if (chars[i] == QLatin1Char('\n')) lineStarts_.push_back(i + 1);
    // The line with most characters decides the width to scroll.
    for (int l = 0; l < lineCount(); ++l)
        if (line(l).size() > line(longestLine_).size()) longestLine_ = l;
}

QStringView PlainTextView::line(int index) const {
    const int start = lineStarts_[static_cast<std::size_t>(index)];
    const int end = index + 1 < lineCount() ? lineStarts_[static_cast<std::size_t>(index) + 1] - 1
                                            : static_cast<int>(text_.size());
    QStringView view(text_);
    QStringView l = view.mid(start, end - start);
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return l;
}

int PlainTextView::lineHeight() const { return fontMetrics().lineSpacing(); }

void PlainTextView::updateScrollBars() {
    const int height = lineHeight();
    const int visible = std::max(1, (viewport()->height() - 2 * kMargin) / height);
    verticalScrollBar()->setRange(0, std::max(0, lineCount() - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const int width = fontMetrics().horizontalAdvance(line(longestLine_).toString()) + 2 * kMargin;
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

void PlainTextView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QFontMetrics fm = fontMetrics();
    const int height = lineHeight();
    const int first = verticalScrollBar()->value();
    const int x0 = kMargin - horizontalScrollBar()->value();
    const int selStart = std::min(anchor_, cursor_), selEnd = std::max(anchor_, cursor_);
    const QPalette& pal = palette();
    for (int l = first, y = kMargin; l < lineCount() && y < viewport()->height(); ++l, y += height) {
        const QStringView text = line(l);
        const int start = lineStarts_[static_cast<std::size_t>(l)];
        const QString shown = text.toString();
        if (selEnd > selStart && selEnd > start && selStart <= start + text.size()) {
            const int a = std::clamp(selStart - start, 0, static_cast<int>(text.size()));
            const int b = std::clamp(selEnd - start, 0, static_cast<int>(text.size()));
            const int xa = x0 + fm.horizontalAdvance(shown.left(a));
            int xb = x0 + fm.horizontalAdvance(shown.left(b));
            if (selEnd > start + text.size()) xb += fm.averageCharWidth();  // the line end is selected
            painter.fillRect(QRect(xa, y, xb - xa, height), pal.brush(QPalette::Highlight));
        }
        painter.setPen(pal.color(QPalette::Text));
        painter.drawText(x0, y + fm.ascent(), shown);
    }
    if (selEnd > selStart) {
        // Selected text drawn again in the highlighted text colour.
        painter.setPen(pal.color(QPalette::HighlightedText));
        for (int l = first, y = kMargin; l < lineCount() && y < viewport()->height(); ++l, y += height) {
            const QStringView text = line(l);
            const int start = lineStarts_[static_cast<std::size_t>(l)];
            if (selEnd <= start || selStart >= start + text.size()) continue;
            const int a = std::clamp(selStart - start, 0, static_cast<int>(text.size()));
            const int b = std::clamp(selEnd - start, 0, static_cast<int>(text.size()));
            const QString shown = text.toString();
            painter.save();
            const int xa = x0 + fm.horizontalAdvance(shown.left(a));
            const int xb = x0 + fm.horizontalAdvance(shown.left(b));
            painter.setClipRect(QRect(xa, y, xb - xa, height));
            painter.drawText(x0, y + fm.ascent(), shown);
            painter.restore();
        }
    }
}

int PlainTextView::positionAt(const QPoint& p) const {
    if (lineCount() == 0) return 0;
    const int l = std::clamp(verticalScrollBar()->value() + (p.y() - kMargin) / lineHeight(), 0, lineCount() - 1);
    const QString text = line(l).toString();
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
    return lineStarts_[static_cast<std::size_t>(l)] + lo;
}

void PlainTextView::setSelection(int anchor, int cursor) {
    const int size = static_cast<int>(text_.size());
    anchor_ = std::clamp(anchor, 0, size);
    cursor_ = std::clamp(cursor, 0, size);
    viewport()->update();
}

QString PlainTextView::selectedText() const {
    const int a = std::min(anchor_, cursor_), b = std::max(anchor_, cursor_);
    return text_.mid(a, b - a);
}

void PlainTextView::selectAll() { setSelection(0, static_cast<int>(text_.size())); }

void PlainTextView::copy() const {
    const QString selected = selectedText();
    if (!selected.isEmpty()) QApplication::clipboard()->setText(selected);
}

void PlainTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const int pos = positionAt(event->position().toPoint());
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
    const int pos = positionAt(event->position().toPoint());
    const auto isWord = [this](int i) {
        return i >= 0 && i < text_.size() && (text_[i].isLetterOrNumber() || text_[i] == QLatin1Char('_'));
    };
    int a = pos, b = pos;
    while (isWord(a - 1)) --a;
    while (isWord(b)) ++b;
    setSelection(a, b);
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
    copyAction->setEnabled(anchor_ != cursor_);
    menu.addAction(tr("Select All"), this, &PlainTextView::selectAll);
    menu.exec(event->globalPos());
}

}  // namespace ui
