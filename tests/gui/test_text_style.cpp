// The application's style draws captions from kept glyphs: the pixels are
// those its base style draws, for every caption, alignment, state, direction
// and pixel ratio, in real controls too, and after the font changes. Plain
// one-line captions are drawn without the base style; captions with
// mnemonics, tabs or line breaks are left to it.
#include "ui/TextStyle.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using ui::TextStyle;

namespace {

// The style the application would draw with, without the kept glyphs, or
// the style of that name.
QStyle* newBaseStyle(const QString& name = QApplication::style()->name()) {
    // QStyleFactory::create returns null for a name it does not know, so the fallback to Fusion
    // keeps every caller with a style, which the caller then owns. The default argument is read at
    // each call, so after installForApplication it yields the name the installed style reports.
    QStyle* style = QStyleFactory::create(name);
    if (!style) style = QStyleFactory::create(QStringLiteral("Fusion"));
    return style;
}

// A paint device that tells text drawn by drawText, which hands its text to
// the paint engine, from kept glyphs, which come without their text.
class TextRecorder : public QPaintDevice {
public:
    // Every non-empty text a text item brought, in drawing order; a non-empty list means a caption
    // went through drawText.
    QStringList texts;
    // Text items that arrived without their text, counted as runs of kept glyphs.
    int runs = 0;
    // QPainter asks the device for its engine when it begins, so handing out the member engine
    // routes every draw on this device into the recorder.
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // Fixed metrics let the painter begin on this device and give layouts one fixed resolution:
    // 600 pixels at 96 dpi is 6.25 inches, about 158.75 mm, hence 159. Metrics not listed report
    // 0.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
        case PdmHeight: return 600;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmWidthMM:
        case PdmHeightMM: return 159;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        // The scaled ratio is the ratio of 1 multiplied by Qt's scale factor for this metric.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    // An engine that paints nothing: begin and end succeed so the painter is active, state
    // changes, pixmaps and polygons are dropped, and only text items are looked at.
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder& r) : recorder(r) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // A text item without text counts as a run, and one with text is recorded, so a test can
        // tell output that went through drawText from kept glyphs.
        void drawTextItem(const QPointF&, const QTextItem& item) override {
            if (item.text().isEmpty())
                ++recorder.runs;
            else
                recorder.texts << item.text();
        }
        Type type() const override { return User; }
        TextRecorder& recorder;
    };
    // Mutable because paintEngine is const but must return a non-const pointer; the engine refers
    // back to this recorder, so the two live and die together.
    mutable Engine engine_{*this};
};

// Captions that are one line as drawText draws them: drawn from kept glyphs.
const std::vector<QString>& plainCaptions() {
    // Built once on the first call, so every call returns the same vector and begin and end taken
    // from separate calls belong together. Padding, a lone space, non-Latin and mixed-direction
    // text and one caption wider than every rect in rects() are here so that spacing, direction
    // and clipping are compared too.
    static const std::vector<QString> captions = {
        QStringLiteral("Load EXS"),
        QStringLiteral("Copy Samples to SFZ-Directory"),
        QStringLiteral("Copy Samples to SFZ-Directory (12 files not found!)"),
        QStringLiteral("...no path offset"),
        QStringLiteral("Use pitch_keycenter="),
        QStringLiteral("AVAVA To WAVE"),
        QString::fromUtf8("Caf\xc3\xa9 \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe6\x97\xa5\xe6\x9c\xac"),
        QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"),                       // Hebrew
        QString::fromUtf8("\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a abc \xd7\xa9\xd7\x9c"),  // Arabic, Latin, Hebrew
        QString::fromUtf8("e\xcc\x81 \xe2\x99\xaa \xf0\x9f\x8e\xb9 x"),
        QStringLiteral("  trailing spaces   "),
        QStringLiteral(" "),
        QString::fromUtf8("soft\xc2\xadhyphen\xc2\xad"),
        QStringLiteral("A caption far wider than the rect that it is drawn in, so that it is clipped"),
    };
    return captions;
}

// Captions that drawText changes before laying them out: the base draws them.
const std::vector<QString>& otherCaptions() {
    // Single and doubled ampersands, a tab, line breaks and an empty caption: each is text that
    // drawText alters or breaks up before layout, so these must come out as the base draws them.
    static const std::vector<QString> captions = {
        QStringLiteral("&Open"),
        QStringLiteral("Save && Quit"),
        QStringLiteral("&&"),
        QStringLiteral("trailing &"),
        QStringLiteral("a\tb"),
        QStringLiteral("two\nlines"),
        QStringLiteral("carriage\rx"),
        QString(),
        QString::fromUtf8("line\xe2\x80\xa8separator"),
    };
    return captions;
}

// One drawing setup for paintCaptions. The brace initialisation in forEachCase fills the first six
// fields, so role stays WindowText there; flags 0 and an empty rect are only defaults.
struct Case {
    QFont font;
    qreal pixelRatio = 1;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool enabled = true;
    int flags = 0;
    QRect rect;
    QPalette::ColorRole role = QPalette::WindowText;
};

// Text for SCOPED_TRACE, so a failing comparison names its font, ratio, direction, state, flags in
// hex and rect size; the role prints as its enum value.
std::string describe(const Case& c) {
    return "font " + c.font.toString().toStdString() + ", ratio " + std::to_string(c.pixelRatio) +
           (c.direction == Qt::RightToLeft ? ", right to left" : ", left to right") +
           (c.enabled ? ", enabled" : ", disabled") + ", flags 0x" + QString::number(c.flags, 16).toStdString() +
           ", rect " + std::to_string(c.rect.width()) + "x" + std::to_string(c.rect.height()) + ", role " +
           std::to_string(int(c.role));
}

// Starts from the application palette and gives window text and button text colours of their own
// in the active and disabled groups, so drawing with the wrong group or role changes pixels. The
// disabled Light colour is set so that an etched disabled caption shows in a colour of its own.
QPalette testPalette() {
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, QColor(10, 20, 120));
    pal.setColor(QPalette::Inactive, QPalette::WindowText, QColor(10, 20, 120));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
    pal.setColor(QPalette::Disabled, QPalette::Light, QColor(255, 200, 0));
    pal.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 110, 0));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 60, 60));
    return pal;
}

using Draw =
    std::function<void(QPainter&, const QRect&, int, const QPalette&, bool, const QString&, QPalette::ColorRole)>;

// Adapts a style's drawItemText to Draw. The style is captured by reference, so it must outlive
// the function; every caller uses it within one expression.
Draw through(const QStyle& style) {
    return [&style](QPainter& p, const QRect& r, int flags, const QPalette& pal, bool enabled, const QString& text,
                    QPalette::ColorRole role) { style.drawItemText(&p, r, flags, pal, enabled, text, role); };
}

// Each caption in its own band; after it a frame in the painter's pen, which
// shows the pen and the clip as the caption left them.
QImage paintCaptions(const Case& c, const std::vector<QString>& captions, const Draw& draw) {
    // Each caption gets a band reaching 8 pixels past the rect's bottom: for QRect(6, 4, 121, 19)
    // the bottom is 22, so bands are 30 high, and the image is 138 wide, right 126 plus 12. The
    // frame 2 pixels outside the rect ends at 24, inside the band.
    const int band = c.rect.bottom() + 8;
    // The logical size is scaled by the pixel ratio so that the image holds one pixel per device
    // pixel: at ratio 2 the 138 by 30n image becomes 276 by 60n.
    QImage image(QSize(c.rect.right() + 12, band * int(captions.size())) * c.pixelRatio,
                 QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter works in logical coordinates and Qt scales them, as on a
    // high-density screen.
    image.setDevicePixelRatio(c.pixelRatio);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(c.font);
    p.setLayoutDirection(c.direction);
    QPalette pal = testPalette();
    // The colour group the style reads from the palette follows the enabled state, as a widget's
    // palette would.
    pal.setCurrentColorGroup(c.enabled ? QPalette::Active : QPalette::Disabled);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const QRect r = c.rect.translated(0, band * int(i));
        // The pen is reset before every caption, so the frame drawn next shows only what this
        // caption's drawing left in the pen and the clip.
        p.setPen(QColor(200, 0, 150));
        draw(p, r, c.flags, pal, c.enabled, captions[i], c.role);
        p.drawRect(r.adjusted(-2, -2, 2, 2));
    }
    return image;
}

// The captions whose bands differ, for the failure message.
std::string differingCaptions(const QImage& a, const QImage& b, const std::vector<QString>& captions) {
    // Image sizes include the pixel ratio, so the band height here is in device pixels: 60 at
    // ratio 2 for the 30-pixel bands above. Comparing band by band lists only the captions that
    // differ.
    if (a.size() != b.size()) return "sizes differ";
    std::string out;
    const int band = a.height() / int(captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i)
        if (a.copy(0, band * int(i), a.width(), band) != b.copy(0, band * int(i), b.width(), band))
            out += " [" + captions[i].toStdString() + "]";
    return out;
}

// The general system font and two variants of other size, weight and slant, so metrics and glyph
// shapes change between cases.
std::vector<QFont> fonts() {
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    QFont bold = general;
    bold.setPointSize(12);
    bold.setBold(true);
    QFont italic = general;
    italic.setPointSize(15);
    italic.setItalic(true);
    return {general, bold, italic};
}

// Besides the flags controls pass, absolute alignment, which is not mirrored right to left, no
// clipping, single line, forced directions, hidden mnemonics and word wrap.
std::vector<int> alignments() {
    return {
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,     // as a check box draws its caption
        Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic,  // as a push button
        Qt::AlignLeft | Qt::AlignVCenter,
        Qt::AlignRight | Qt::AlignVCenter,
        Qt::AlignCenter | Qt::TextHideMnemonic,
        Qt::AlignLeft | Qt::AlignTop,
        Qt::AlignRight | Qt::AlignBottom | Qt::AlignAbsolute,
        Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter,
        Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip,
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextForceRightToLeft,
        Qt::AlignRight | Qt::AlignVCenter | Qt::TextForceLeftToRight,
        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,  // drawn by the base
    };
}

// Rects of an odd and an even width, one narrower and lower than most
// captions, one far wider.
std::vector<QRect> rects() { return {QRect(6, 4, 121, 19), QRect(5, 3, 44, 9), QRect(4, 5, 380, 30)}; }

// Every case: fonts, pixel ratios, directions, states, alignments, rects.
void forEachCase(const std::vector<QFont>& fontList, const std::function<void(const Case&)>& each) {
    // Fonts, two ratios, two directions, two states, twelve alignments and three rects: 3 x 2 x 2
    // x 2 x 12 x 3 = 864 cases for three fonts, 288 for one.
    for (const QFont& font : fontList)
        for (const qreal ratio : {1.0, 2.0})
            for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
                for (const bool enabled : {true, false})
                    for (const int flags : alignments())
                        for (const QRect& rect : rects()) each({font, ratio, direction, enabled, flags, rect});
}

}  // namespace

TEST(TextStyle, DrawsCaptionsAsTheBaseStyle) {
    // Plain and other captions together, so both kinds are drawn into every image.
    std::vector<QString> all = plainCaptions();
    all.insert(all.end(), otherCaptions().begin(), otherCaptions().end());
    // The application's style, and the style that etches disabled text.
    for (const QString& name : {QApplication::style()->name(), QStringLiteral("Windows")}) {
        SCOPED_TRACE(name.toStdString());
        // The reference style and the text style each get their own new base instance of the same
        // name.
        const std::unique_ptr<QStyle> base(newBaseStyle(name));
        const TextStyle style(newBaseStyle(name));
        // The other style in the general font only.
        const std::vector<QFont> fontList =
            name == QApplication::style()->name() ? fonts() : std::vector<QFont>{fonts()[0]};
        // Counted so the test fails if forEachCase ran no case at all.
        int cases = 0;
        forEachCase(fontList, [&](const Case& c) {
            SCOPED_TRACE(describe(c));
            ++cases;
            const QImage expected = paintCaptions(c, all, through(*base));
            // The same text style draws every case twice: the second pass comes right after the
            // first with the same setup, and both must give the base style's pixels.
            const QImage laidOut = paintCaptions(c, all, through(style));
            EXPECT_TRUE(laidOut == expected) << "laid out now:" << differingCaptions(laidOut, expected, all);
            const QImage kept = paintCaptions(c, all, through(style));
            EXPECT_TRUE(kept == expected) << "from kept glyphs:" << differingCaptions(kept, expected, all);
        });
        EXPECT_GT(cases, 0);
    }
}

// Plain captions are drawn from kept glyphs; the others by the base style.
TEST(TextStyle, DrawsPlainCaptionsFromKeptGlyphs) {
    // The recorder produces no pixels; these checks look only at what reaches its engine.
    const TextStyle style(newBaseStyle());
    const QPalette pal = testPalette();
    for (const bool enabled : {true, false}) {
        for (const QString& caption : plainCaptions()) {
            SCOPED_TRACE(caption.toStdString());
            TextRecorder device;
            QPainter p(&device);
            // Drawn twice with one painter, so both the first draw and the repeat must hand the
            // engine no text.
            for (int i = 0; i < 2; ++i)
                style.drawItemText(&p, QRect(5, 5, 200, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                                   pal, enabled, caption, QPalette::WindowText);
            EXPECT_TRUE(device.texts.isEmpty()) << device.texts.join('|').toStdString();
            // A caption of spaces only, such as the lone space, may draw no glyphs, so runs is
            // checked only for captions with something visible.
            if (!caption.trimmed().isEmpty()) {
                EXPECT_GT(device.runs, 0);
            }
        }
        for (const QString& caption : otherCaptions()) {
            // The empty caption has no text that could reach the engine, so it cannot show which
            // path drew it.
            if (caption.isEmpty()) continue;
            SCOPED_TRACE(caption.toStdString());
            TextRecorder device;
            QPainter p(&device);
            style.drawItemText(&p, QRect(5, 5, 200, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, pal,
                               enabled, caption, QPalette::WindowText);
            // Going through the base style's drawText, the caption's text arrives at the engine.
            EXPECT_FALSE(device.texts.isEmpty());
        }
    }
}

// The comparison sees a caption drawn one pixel off, or in another colour.
TEST(TextStyle, ComparisonSeesOnePixel) {
    // Guards the other tests: image equality must notice a caption shifted by one pixel or drawn
    // in other colours, or their passes would prove nothing.
    const std::unique_ptr<QStyle> base(newBaseStyle());
    // Role stays WindowText; rects()[0] is 121 by 19 at (6, 4), giving 30-pixel bands at ratio 1.
    const Case c{fonts()[0], 1, Qt::LeftToRight, true, Qt::AlignLeft | Qt::AlignVCenter, rects()[0]};
    const QImage expected = paintCaptions(c, plainCaptions(), through(*base));
    for (const QPoint off : {QPoint(1, 0), QPoint(0, 1), QPoint(-1, 0)}) {
        const QImage shifted =
            paintCaptions(c, plainCaptions(),
                          [&](QPainter& p, const QRect& r, int flags, const QPalette& pal, bool enabled,
                              const QString& text, QPalette::ColorRole role) {
                              // Only the caption moves; paintCaptions still frames the unshifted
                              // rect, so any difference comes from the caption itself.
                              base->drawItemText(&p, r.translated(off), flags, pal, enabled, text, role);
                          });
        for (std::size_t i = 0; i < plainCaptions().size(); ++i) {
            // A blank caption draws nothing, so shifting it leaves its band unchanged.
            if (plainCaptions()[i].trimmed().isEmpty()) continue;
            const int band = expected.height() / int(plainCaptions().size());
            EXPECT_NE(shifted.copy(0, band * int(i), shifted.width(), band),
                      expected.copy(0, band * int(i), expected.width(), band))
                << plainCaptions()[i].toStdString();
        }
    }
    Case disabled = c;
    disabled.enabled = false;
    // Disabled switches the palette to the disabled group, whose colours differ, so the images
    // must differ too.
    EXPECT_NE(paintCaptions(disabled, plainCaptions(), through(*base)), expected);
}

// Another font, resolution or direction is laid out anew, also after more
// fonts than are kept, and a style that keeps almost nothing draws the same.
TEST(TextStyle, DrawsAnewInAnotherFont) {
    const std::unique_ptr<QStyle> base(newBaseStyle());
    const TextStyle style(newBaseStyle());
    // Built with 4 as its second constructor argument; it must match the base in every case below
    // as well.
    const TextStyle tiny(newBaseStyle(), 4);
    std::vector<QFont> many;
    // Sizes 7 to 18, odd sizes bold: twelve fonts, each with its own metrics.
    for (int size = 7; size < 19; ++size) {
        QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        f.setPointSize(size);
        f.setBold(size % 2 == 1);
        many.push_back(f);
    }
    // Two rounds of 12 fonts x 2 ratios x 2 directions = 48 setups each, so every setup comes back
    // after all the others, and a style that held on to another setup's glyphs would show it in
    // the second round.
    for (int round = 0; round < 2; ++round)
        for (const QFont& font : many)
            for (const qreal ratio : {1.0, 2.0})
                for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                    const Case c{font, ratio, direction, true, Qt::AlignHCenter | Qt::AlignVCenter, rects()[2]};
                    SCOPED_TRACE(describe(c));
                    const QImage expected = paintCaptions(c, plainCaptions(), through(*base));
                    EXPECT_TRUE(paintCaptions(c, plainCaptions(), through(style)) == expected);
                    EXPECT_TRUE(paintCaptions(c, plainCaptions(), through(tiny)) == expected);
                }
    // The fonts give other pixels: a style that kept the glyphs of the
    // first font would fail above.
    const Case first{many[0], 1, Qt::LeftToRight, true, Qt::AlignLeft, rects()[2]};
    // many[0] is 7 point bold and many[1] 8 point regular; their pixels must differ for the loop
    // above to test anything.
    Case second = first;
    second.font = many[1];
    EXPECT_NE(paintCaptions(first, plainCaptions(), through(*base)),
              paintCaptions(second, plainCaptions(), through(*base)));
}

// Real controls look the same with and without the kept glyphs: enabled and
// disabled, left to right and right to left, at pixel ratios 1 and 2, wide
// and cut short, before and after a font change.
TEST(TextStyle, ControlsLookAsWithTheBaseStyle) {
    // setStyle does not take ownership, so both styles are held here, declared before the widgets,
    // which are destroyed first in each iteration.
    const std::unique_ptr<QStyle> base(newBaseStyle());
    const std::unique_ptr<TextStyle> style(new TextStyle(newBaseStyle()));
    // A caption with a mnemonic, which goes to the base, a mixed-direction caption, padding and an
    // empty caption.
    const std::vector<QString> captions = {QStringLiteral("Copy Samples to SFZ-Directory"),
                                           QStringLiteral("Load EXS"),
                                           QStringLiteral("&Export SFZ"),
                                           QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc"),
                                           QStringLiteral("  spaces  "),
                                           QString()};
    // Check box, push button, default push button, radio button and label; the label is set to
    // plain text so its caption is not read as rich text.
    const std::vector<std::function<QWidget*(const QString&)>> makers = {
        [](const QString& s) { return new QCheckBox(s); },
        [](const QString& s) { return new QPushButton(s); },
        [](const QString& s) {
            auto* b = new QPushButton(s);
            b->setDefault(true);
            return b;
        },
        [](const QString& s) { return new QRadioButton(s); },
        [](const QString& s) {
            auto* l = new QLabel(s);
            l->setTextFormat(Qt::PlainText);
            return l;
        },
    };
    QFont bold = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    bold.setPointSize(12);
    bold.setBold(true);
    // Two pictures per widget: a grab at the screen's ratio and a render into a transparent image
    // at ratio 2, so both ratios are compared whatever screen the test runs on.
    const auto pictures = [&](QWidget& w) {
        std::vector<QImage> out{w.grab().toImage()};
        QImage twice(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
        twice.setDevicePixelRatio(2);
        twice.fill(Qt::transparent);
        w.render(&twice);
        out.push_back(twice);
        return out;
    };
    // 5 controls x 6 captions x 2 directions x 2 states x 2 widths = 240 pairs, each compared
    // before and after the font change.
    for (const auto& make : makers)
        for (const QString& caption : captions)
            for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
                for (const bool enabled : {true, false})
                    for (const int width : {260, 70}) {
                        // Two widgets from the same maker that differ only in the style set next.
                        const std::unique_ptr<QWidget> plain(make(caption));
                        const std::unique_ptr<QWidget> kept(make(caption));
                        SCOPED_TRACE(std::string(plain->metaObject()->className()) + " " + caption.toStdString() +
                                     (direction == Qt::RightToLeft ? " rtl" : " ltr") +
                                     (enabled ? " enabled " : " disabled ") + std::to_string(width));
                        plain->setStyle(base.get());
                        kept->setStyle(style.get());
                        for (QWidget* w : {plain.get(), kept.get()}) {
                            w->setLayoutDirection(direction);
                            w->setEnabled(enabled);
                            // Width 70 cuts the longer captions short, so cut-off drawing is
                            // compared as well.
                            w->resize(width, 28);
                        }
                        EXPECT_TRUE(pictures(*kept) == pictures(*plain));
                        // The same bold font on both; a style still drawing glyphs of the old font
                        // would now differ.
                        for (QWidget* w : {plain.get(), kept.get()}) w->setFont(bold);
                        EXPECT_TRUE(pictures(*kept) == pictures(*plain)) << "after a font change";
                    }
}

// The application keeps its style's name and palette; installing twice puts
// one style over it.
TEST(TextStyle, InstallsOverTheApplicationStyle) {
    // Name, object name, palette and font are recorded first, to show that installing changes none
    // of them.
    const QString name = QApplication::style()->name();
    const QString objectName = QApplication::style()->objectName();
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    TextStyle::installForApplication();
    QStyle* installed = QApplication::style();
    ASSERT_TRUE(qobject_cast<TextStyle*>(installed));
    // A non-empty name keeps the name equality below from passing on two empty strings.
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(installed->name(), name);
    EXPECT_EQ(installed->objectName(), objectName);
    EXPECT_EQ(QApplication::palette(), palette);
    EXPECT_EQ(QApplication::font(), font);
    // A second install must keep the same style object and must not wrap a TextStyle in another,
    // so its base is no TextStyle.
    TextStyle::installForApplication();
    EXPECT_EQ(QApplication::style(), installed);
    // The static_cast holds because the assert above stops the test unless installed is a
    // TextStyle.
    EXPECT_FALSE(qobject_cast<TextStyle*>(static_cast<TextStyle*>(installed)->baseStyle()));

    // A check box on the installed application style against one on a fresh base style;
    // newBaseStyle reads the installed style's name, which equals the original.
    QCheckBox box(QStringLiteral("Copy Samples to SFZ-Directory"));
    box.resize(240, 24);
    QCheckBox plainBox(QStringLiteral("Copy Samples to SFZ-Directory"));
    const std::unique_ptr<QStyle> base(newBaseStyle());
    plainBox.setStyle(base.get());
    plainBox.resize(240, 24);
    EXPECT_TRUE(box.grab().toImage() == plainBox.grab().toImage());
}
