#include "ui/TextStyle.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace ui {

namespace {

// QStyle keeps its name setter to itself and its factory; the name is what
// the application reports as its style, so the proxy takes the name of the
// style it stands for. The setter is reached through an explicit template
// instantiation, which may name a private member.
using NameSetter = void (QStyle::*)(const QString&);
NameSetter nameSetter();
template <NameSetter Setter>
struct NameSetterOf {
    friend NameSetter nameSetter() { return Setter; }
};
template struct NameSetterOf<&QStyle::setName>;

// The flags QPainter::drawText(rect, flags, text) is known to draw with as a
// kept caption is placed; any other flag (word wrap, justification, tabs
// expanded, no printing, ...) leaves the caption to the base style.
constexpr int kPlacedFlags = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignAbsolute | Qt::AlignTop |
                             Qt::AlignBottom | Qt::AlignVCenter | Qt::AlignBaseline | Qt::TextSingleLine |
                             Qt::TextDontClip | Qt::TextShowMnemonic | Qt::TextHideMnemonic |
                             Qt::TextIncludeTrailingSpaces | Qt::TextForceLeftToRight | Qt::TextForceRightToLeft;

// drawText turns these characters into others (a mnemonic's '&' goes, a tab
// or a line break becomes a space, U+009C separates length variants) before
// it lays the text out.
bool rewrittenByDrawText(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'&' || u == u'\t' || u == u'\n' || u == u'\r' || u == 0x9c) return true;
    }
    return false;
}

Qt::LayoutDirection directionOf(int flags, const QPainter& painter) {
    if (flags & Qt::TextForceLeftToRight) return Qt::LeftToRight;
    if (flags & Qt::TextForceRightToLeft) return Qt::RightToLeft;
    return painter.layoutDirection();
}

}  // namespace

TextStyle::TextStyle(QStyle* base, int glyphs) : QProxyStyle(base), glyphs_(glyphs) {
    if (QStyle* drawn = baseStyle()) {
        (this->*nameSetter())(drawn->name());
        setObjectName(drawn->objectName());
    }
}

TextStyle::~TextStyle() = default;

void TextStyle::installForApplication() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;  // no widgets, no style
    QStyle* current = QApplication::style();
    if (!current || qobject_cast<TextStyle*>(current)) return;
    // The proxy takes the current style over: the application lets go of it
    // without deleting it.
    QApplication::setStyle(new TextStyle(current));
}

void TextStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                             const QString& text, QPalette::ColorRole textRole) const {
    if (text.isEmpty()) return;  // as every style: nothing to draw
    const Drawer drawer = drawerOfBase();
    // The common styles etch disabled text (draw it once more, one pixel
    // down and right, in the light colour) or dither it (left to them).
    const bool etched = drawer == Drawer::Common && !enabled && proxy()->styleHint(SH_EtchDisabledText);
    const QFont& font = painter->font();
    const Caption* kept = nullptr;
    if (drawer != Drawer::Unknown && painter->isActive() && (flags & ~kPlacedFlags) == 0 &&
        !(flags & Qt::AlignJustify) &&
        (drawer == Drawer::Fusion || enabled || !proxy()->styleHint(SH_DitherDisabledText)) && !font.underline() &&
        !font.overline() && !font.strikeOut() && !rewrittenByDrawText(text))
        kept = caption(*painter, text, directionOf(flags, *painter));
    if (!kept || kept->byBase) {
        QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
        return;
    }
    // The pen of the text role, as the base sets it; the painter's pen
    // again afterwards.
    const QPen savedPen = painter->pen();
    if (textRole != QPalette::NoRole) painter->setPen(QPen(pal.brush(textRole), savedPen.widthF()));
    if (etched) {
        const QPen pen = painter->pen();
        painter->setPen(pal.light().color());
        place(*painter, rect.adjusted(1, 1, 1, 1), flags, *kept);
        painter->setPen(pen);
    }
    place(*painter, rect, flags, *kept);
    painter->setPen(savedPen);
}

// How the base style draws a caption: the Fusion style draws it once in the
// pen of its role; the Windows style (QStyle's own drawing) etches or
// dithers disabled text; another style's drawing is not known.
TextStyle::Drawer TextStyle::drawerOfBase() const {
    const QStyle* base = baseStyle();
    const std::string_view name = base ? base->metaObject()->className() : "";
    if (name == "QFusionStyle") return Drawer::Fusion;
    if (name == "QWindowsStyle" || name == "QCommonStyle") return Drawer::Common;
    return Drawer::Unknown;
}

const TextStyle::Caption* TextStyle::caption(const QPainter& painter, const QString& text,
                                             Qt::LayoutDirection direction) const {
    // Glyphs laid out in another font, resolution or direction are of no
    // use; the captions of the last few are kept.
    const QFont& font = painter.font();
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    auto found = kept_.begin();
    while (found != kept_.end() &&
           !((*found)->dpi == dpi && (*found)->direction == direction && (*found)->font == font))
        ++found;
    if (found == kept_.end()) {
        constexpr std::size_t kFonts = 8;
        if (kept_.size() == kFonts) kept_.pop_back();
        kept_.insert(kept_.begin(), std::make_unique<Kept>(font, dpi, direction, glyphs_));
    } else if (found != kept_.begin()) {
        std::rotate(kept_.begin(), found, found + 1);
    }
    Kept& k = *kept_.front();
    if (const Caption* c = k.captions.object(text)) return c;

    // Laid out as drawText lays out a caption: one line as wide as it needs,
    // from the left, in the painter's font and the caption's direction.
    auto made = std::make_unique<Caption>();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    const bool oneLine = line.isValid() && !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine) {
        made->byBase = true;
    } else {
        made->runs = layout.glyphRuns();
        made->width = line.naturalTextWidth();
        made->advance = line.horizontalAdvance();
        made->height = line.ascent() + line.descent();
    }
    qsizetype glyphs = 1;
    for (const QGlyphRun& run : made->runs) glyphs += run.glyphIndexes().size();
    if (glyphs > k.captions.maxCost()) {
        oversized_ = std::move(made);
        return oversized_.get();
    }
    const Caption* c = made.get();
    k.captions.insert(text, made.release(), glyphs);
    return c;
}

// Puts the caption where drawText(rect, flags, text) puts its line: aligned
// in the rect by its advance, clipped to the rect when the line's natural
// bounds leave it.
void TextStyle::place(QPainter& painter, const QRect& rect, int flags, const Caption& caption) {
    if (painter.pen().style() == Qt::NoPen) return;  // as drawText
    const QRectF r(rect);
    const Qt::LayoutDirection direction = directionOf(flags, painter);
    const int tf = (flags & ~Qt::AlignHorizontal_Mask) |
                   int(QStyle::visualAlignment(direction, Qt::Alignment(flags & Qt::AlignHorizontal_Mask)));
    qreal yoff = 0;
    if (tf & Qt::AlignBottom)
        yoff = r.height() - caption.height;
    else if (tf & Qt::AlignVCenter)
        yoff = (r.height() - caption.height) / 2;
    qreal xoff = 0;
    if (tf & Qt::AlignRight)
        xoff = r.width() - caption.width;
    else if (tf & Qt::AlignHCenter)
        xoff = (r.width() - caption.width) / 2;
    const bool clip =
        !(tf & Qt::TextDontClip) && !r.contains(QRectF(r.x() + xoff, r.y() + yoff, caption.width, caption.height));
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    xoff = 0;
    if (tf & Qt::AlignRight)
        xoff = r.width() - caption.advance;
    else if (tf & Qt::AlignHCenter)
        xoff = (r.width() - caption.advance) / 2;
    // drawText takes the line's place in 64ths of a pixel, cut toward zero,
    // before it adds the glyphs' places to it; a glyph run would add first.
    const QPointF origin(std::trunc((r.x() + xoff) * 64) / 64, std::trunc((r.y() + yoff) * 64) / 64);
    for (const QGlyphRun& run : caption.runs) painter.drawGlyphRun(origin, run);
    if (clip) painter.restore();
}

}  // namespace ui
