#pragma once
// The application's style: the style it would use anyway (same name, same
// palette, same everything), except that captions of controls are drawn
// from glyphs laid out once. Each repaint of a check box, a button or a
// label draws its caption through drawItemText, and laying the caption out
// (shaping) costs far more than drawing its glyphs; the window repaints its
// controls at every conversion, as they are disabled and enabled again.
// A caption is drawn from kept glyphs only where that puts the same pixels
// where the base style's drawItemText puts them: one line of text without
// mnemonics, tabs or line breaks, in a font without lines through or under
// it. Every other caption is drawn by the base style.

#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QProxyStyle>
#include <QString>

#include <memory>
#include <vector>

namespace ui {

class TextStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Draws as `base` draws (taking it over, as QProxyStyle does) and bears
    // its name. At most about `glyphs` glyphs are kept for each font.
    explicit TextStyle(QStyle* base, int glyphs = 1 << 13);
    ~TextStyle() override;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

    // Puts a TextStyle over the application's style, unless one is there.
    static void installForApplication();

private:
    // A caption laid out as QPainter::drawText(rect, flags, text) lays it
    // out, before it is placed in the rect.
    struct Caption {
        bool byBase = false;  // not one plain line: drawn by the base style
        QList<QGlyphRun> runs;
        qreal width = 0;    // the line's natural width
        qreal advance = 0;  // its advance
        qreal height = 0;   // ascent and descent
    };
    // The captions kept for one font, resolution and direction.
    struct Kept {
        Kept(const QFont& f, int d, Qt::LayoutDirection dir, int glyphs)
            : font(f), dpi(d), direction(dir), captions(glyphs) {}
        QFont font;
        int dpi;
        Qt::LayoutDirection direction;
        QCache<QString, Caption> captions;
    };

    enum class Drawer { Unknown, Fusion, Common };
    Drawer drawerOfBase() const;
    const Caption* caption(const QPainter& painter, const QString& text, Qt::LayoutDirection direction) const;
    static void place(QPainter& painter, const QRect& rect, int flags, const Caption& caption);

    int glyphs_;
    // Most recently used first; a font beyond the last is laid out anew.
    mutable std::vector<std::unique_ptr<Kept>> kept_;
    mutable std::unique_ptr<Caption> oversized_;  // too long to keep, while it is drawn
};

}  // namespace ui
