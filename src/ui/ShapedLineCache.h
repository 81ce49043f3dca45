#pragma once
// The glyphs of lines of text as they were laid out for painting, kept for
// the lines painted last. Laying a line out (shaping) costs far more than
// drawing its glyphs, and a view paints the same lines again and again: at
// each repaint, after scrolling back, or when a new text has the same lines
// as the old one. Drawing a kept line puts the same glyphs at the same places
// as QPainter::drawText does with the painter's font and layout direction,
// so the pixels are the same.

#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>

#include <climits>
#include <memory>

class QFontMetrics;
class QPainter;

namespace ui {

class ShapedLineCache {
public:
    // At most about this many glyphs are kept (each costs some 20 bytes).
    explicit ShapedLineCache(int glyphs = 1 << 16);

    // Draws `text` as painter.drawText(x, baseline, text) does.
    void draw(QPainter& painter, int x, int baseline, const QString& text);
    // Draws `text` as painter.drawText(x, baseline, shown) does, where shown
    // is `text` if it surely fits in `width` and else
    // fm.elidedText(text, Qt::ElideRight, width).
    void drawElided(QPainter& painter, int x, int baseline, const QString& text, const QFontMetrics& fm, int width);

    void clear() { lines_.clear(); }

private:
    struct Line {
        int elidedTo = kWhole;  // the width `text` was elided to, or kWhole
        QList<QGlyphRun> runs;
        qreal ascent = 0;  // where the runs' baseline is below their origin
        // A line that a layout shows otherwise than drawText (see line()) is
        // drawn by drawText itself: its text, else empty.
        QString drawnAsText;
    };
    // Not elided: no width (a width may be negative, where the view is
    // narrower than its margins).
    static constexpr int kWhole = INT_MIN;

    // The kept line for `text` as shown at `elidedTo`, laid out now if need be.
    const Line* line(QPainter& painter, const QString& text, int elidedTo, const QFontMetrics* fm, int width);
    void drawLine(QPainter& painter, int x, int baseline, const Line& line) const;

    QCache<QString, Line> lines_;
    std::unique_ptr<Line> oversized_;  // a line too long to keep, while it is drawn
    // What the kept glyphs were laid out with.
    QFont font_;
    int dpi_ = 0;
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
};

}  // namespace ui
