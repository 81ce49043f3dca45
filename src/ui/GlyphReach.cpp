#include "ui/GlyphReach.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>

namespace ui {

GlyphReach glyphReach(const QFont& font) {
    // The capitals with marks above or below them, the letters that descend,
    // and the underscore.
    static const QString glyphs = QString::fromUtf8(
        "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŸ"
        "ĀĂĄĆĈĊČĎĐĒĔĖĘĚĜĞĠĢĤĦĨĪĬĮİĲĴĶĹĻĽĿŁŃŅŇŊŌŎŐŒŔŖŘŚŜŞŠŢŤŦŨŪŬŮŰŲŴŶŹŻŽ"
        "gjpqyß_|");
    const QFontMetricsF fm(font);
    // Ink from ink.top() (up, negative) to ink.bottom() (down), from the
    // baseline.
    const QRectF ink = fm.tightBoundingRect(glyphs);
    return {int(std::ceil(std::max(fm.ascent(), -ink.top()))), int(std::ceil(std::max(fm.descent(), ink.bottom())))};
}

}  // namespace ui
