#include "ui/ShapedLineCache.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <memory>

namespace ui {

namespace {

// The line laid out as drawText lays it out: one line that never wraps, from
// the left, in the painter's font and layout direction.
QList<QGlyphRun> layOut(const QPainter& painter, const QString& text, qreal& ascent) {
    QTextLayout layout(text, painter.font());
    QTextOption option;
    option.setTextDirection(painter.layoutDirection());
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return {};
    line.setPosition(QPointF(0, 0));
    ascent = line.ascent();
    return layout.glyphRuns();
}

}  // namespace

ShapedLineCache::ShapedLineCache(int glyphs) : lines_(glyphs) {}

void ShapedLineCache::draw(QPainter& painter, int x, int baseline, const QString& text) {
    if (text.isEmpty()) return;  // as drawText: nothing to draw
    if (const Line* l = line(painter, text, kWhole, nullptr, 0)) drawLine(painter, x, baseline, *l);
}

void ShapedLineCache::drawElided(QPainter& painter, int x, int baseline, const QString& text, const QFontMetrics& fm,
                                 int width) {
    if (text.isEmpty()) return;
    // Only a line that might not fit is measured.
    const int elidedTo = qint64(text.size()) * fm.maxWidth() > width ? width : kWhole;
    if (const Line* l = line(painter, text, elidedTo, &fm, width)) drawLine(painter, x, baseline, *l);
}

const ShapedLineCache::Line* ShapedLineCache::line(QPainter& painter, const QString& text, int elidedTo,
                                                   const QFontMetrics* fm, int width) {
    // Glyphs laid out in another font, resolution or direction are of no use.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    if (!(painter.font() == font_) || dpi != dpi_ || painter.layoutDirection() != direction_) {
        lines_.clear();
        font_ = painter.font();
        dpi_ = dpi;
        direction_ = painter.layoutDirection();
    }
    if (const Line* kept = lines_.object(text); kept && kept->elidedTo == elidedTo) return kept;
    auto made = std::make_unique<Line>();
    made->elidedTo = elidedTo;
    const QString shown = elidedTo == kWhole ? text : fm->elidedText(text, Qt::ElideRight, width);
    // A layout ends its line at a line separator and shows a soft hyphen
    // that ends it; drawText draws the whole text on one baseline and shows
    // neither: such a line (only a name can hold one) is drawn by drawText.
    if (shown.contains(QChar::LineSeparator) || shown.endsWith(QChar::SoftHyphen))
        made->drawnAsText = shown;
    else if (!shown.isEmpty())
        made->runs = layOut(painter, shown, made->ascent);
    qsizetype glyphs = 1 + made->drawnAsText.size();
    for (const QGlyphRun& run : made->runs) glyphs += run.glyphIndexes().size();
    // A line too long to keep is drawn once from what was made for it.
    if (glyphs > lines_.maxCost()) {
        oversized_ = std::move(made);
        return oversized_.get();
    }
    const Line* kept = made.get();
    lines_.insert(text, made.release(), glyphs);
    return kept;
}

void ShapedLineCache::drawLine(QPainter& painter, int x, int baseline, const Line& line) const {
    if (!line.drawnAsText.isEmpty()) {
        painter.drawText(x, baseline, line.drawnAsText);
        return;
    }
    const QPointF origin(x, baseline - line.ascent);
    for (const QGlyphRun& run : line.runs) painter.drawGlyphRun(origin, run);
}

}  // namespace ui
