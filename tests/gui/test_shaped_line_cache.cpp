// Lines drawn from kept glyphs are the pixels QPainter::drawText draws: in
// plain and proportional fonts, with kerning, scripts that fall back to other
// fonts or run right to left, tabs, an empty line, under a clip, at a device
// pixel ratio of 2, elided, and drawn again from what was kept. The views
// that keep glyphs draw anew when the font or the width changes.
#include "ui/LineList.h"
#include "ui/PlainTextView.h"
#include "ui/ShapedLineCache.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <functional>
#include <string>
#include <vector>

using ui::ShapedLineCache;

namespace {

const std::vector<QString>& sampleLines() {
    static const std::vector<QString> lines = {
        QStringLiteral("AVAVA To WAVE"),
        QStringLiteral("<region> sample=Samples/Grand Piano C4.wav lokey=60 hikey=61 pitch_keycenter=60"),
        QString::fromUtf8("Caf\xc3\xa9 \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe6\x97\xa5\xe6\x9c\xac "
                          "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a"),
        QString::fromUtf8("e\xcc\x81 \xe2\x99\xaa \xf0\x9f\x8e\xb9 x"),
        QStringLiteral("a\tb\t\tc\t"),
        QString(),
        QStringLiteral("  trailing spaces   "),
    };
    return lines;
}

struct Look {
    const char* what;
    QFont font;
    qreal pixelRatio = 1;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

std::vector<Look> looks() {
    QFont bold = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    bold.setPointSize(13);
    bold.setBold(true);
    return {
        {"general", QFontDatabase::systemFont(QFontDatabase::GeneralFont)},
        {"fixed", QFontDatabase::systemFont(QFontDatabase::FixedFont)},
        {"bold 13", bold},
        {"pixel ratio 2", QFontDatabase::systemFont(QFontDatabase::GeneralFont), 2},
        {"right to left", QFontDatabase::systemFont(QFontDatabase::GeneralFont), 1, Qt::RightToLeft},
    };
}

// Draws each line with `draw(painter, x, baseline, line)` on a white image,
// the second half of each line again in white over a dark band (as a
// selection is drawn).
QImage render(const Look& look, const std::function<void(QPainter&, int, int, const QString&)>& draw,
              const std::vector<QString>& lines = sampleLines()) {
    QImage image(QSize(640, 240) * look.pixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(look.pixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(look.font);
    painter.setLayoutDirection(look.direction);
    const int height = QFontMetrics(look.font).lineSpacing();
    int y = 3;
    for (const QString& line : lines) {
        const int baseline = y + QFontMetrics(look.font).ascent();
        painter.setPen(Qt::black);
        draw(painter, 5, baseline, line);
        painter.save();
        painter.setClipRect(QRect(60, y, 200, height));
        painter.fillRect(QRect(60, y, 200, height), Qt::darkBlue);
        painter.setPen(Qt::white);
        draw(painter, 5, baseline, line);
        painter.restore();
        y += height;
    }
    return image;
}

}  // namespace

TEST(ShapedLineCache, DrawsTheSamePixelsAsDrawText) {
    for (const Look& look : looks()) {
        SCOPED_TRACE(look.what);
        const auto direct = [](QPainter& p, int x, int baseline, const QString& s) { p.drawText(x, baseline, s); };
        const QImage expected = render(look, direct);
        // The comparison sees a line one pixel off.
        const QImage lower =
            render(look, [](QPainter& p, int x, int baseline, const QString& s) { p.drawText(x, baseline + 1, s); });
        ASSERT_NE(lower, expected);

        ShapedLineCache cache;
        const auto cached = [&cache](QPainter& p, int x, int baseline, const QString& s) {
            cache.draw(p, x, baseline, s);
        };
        EXPECT_EQ(render(look, cached), expected) << "laid out now";
        EXPECT_EQ(render(look, cached), expected) << "drawn from the kept glyphs";
        // A cache too small to keep a line draws it all the same.
        ShapedLineCache tiny(4);
        EXPECT_EQ(
            render(look, [&tiny](QPainter& p, int x, int baseline, const QString& s) { tiny.draw(p, x, baseline, s); }),
            expected);
    }
}

TEST(ShapedLineCache, ElidesAsTheFontMetricsDo) {
    for (const Look& look : looks()) {
        SCOPED_TRACE(look.what);
        const QFontMetrics fm(look.font);
        ShapedLineCache cache;
        // Each width: lines cut short, lines that fit, and the same lines
        // kept from the width before (the last width is the first again).
        for (const int width : {120, 400, 5000, -1, 5000, 120}) {
            SCOPED_TRACE(width);
            // Only a line that might not fit is measured.
            const QImage expected = render(look, [&](QPainter& p, int x, int baseline, const QString& s) {
                const bool mightNotFit = qint64(s.size()) * fm.maxWidth() > width;
                p.drawText(x, baseline, mightNotFit ? fm.elidedText(s, Qt::ElideRight, width) : s);
            });
            const auto cached = [&](QPainter& p, int x, int baseline, const QString& s) {
                cache.drawElided(p, x, baseline, s, fm, width);
            };
            EXPECT_EQ(render(look, cached), expected);
            EXPECT_EQ(render(look, cached), expected);
        }
    }
}

// A line of a damaged or odd instrument may hold characters that a text
// layout treats apart, as a line separator, which ends a laid-out line:
// drawText draws the whole line on one baseline, and so do the kept glyphs.
TEST(ShapedLineCache, DrawsLinesWithSeparatorsAsDrawText) {
    const std::vector<QString> lines = {
        QString::fromUtf8("sample=Piano\xe2\x80\xa8"
                          "C4.wav lokey=60"),  // line separator
        QString::fromUtf8("\xe2\x80\xa8"
                          "after a separator"),
        QString::fromUtf8("before a separator\xe2\x80\xa8"),
        QString::fromUtf8("paragraph\xe2\x80\xa9separator"),
        QString::fromUtf8("soft\xc2\xadhyphen"),
        QString::fromUtf8("a soft hyphen at the end\xc2\xad"),
        QString::fromUtf8("next\xc2\x85line, object \xef\xbf\xbc, zero\xe2\x80\x8bwidth"),
        QString::fromUtf8("terminator\xc2\x9cthen more"),
        QStringLiteral("feed\nreturn\rform\fvertical\vnul") + QChar(0) + QStringLiteral("end"),
    };
    for (const Look& look : looks()) {
        SCOPED_TRACE(look.what);
        const QFontMetrics fm(look.font);
        for (const QString& line : lines) {
            SCOPED_TRACE(line.toStdString());
            const std::vector<QString> one{line};
            const QImage expected = render(
                look, [](QPainter& p, int x, int baseline, const QString& s) { p.drawText(x, baseline, s); }, one);
            ShapedLineCache cache;
            const auto cached = [&cache](QPainter& p, int x, int baseline, const QString& s) {
                cache.draw(p, x, baseline, s);
            };
            EXPECT_EQ(render(look, cached, one), expected) << "laid out now";
            EXPECT_EQ(render(look, cached, one), expected) << "drawn from what was kept";
            for (const int width : {60, 5000}) {
                const QImage elided = render(
                    look,
                    [&](QPainter& p, int x, int baseline, const QString& s) {
                        const bool mightNotFit = qint64(s.size()) * fm.maxWidth() > width;
                        p.drawText(x, baseline, mightNotFit ? fm.elidedText(s, Qt::ElideRight, width) : s);
                    },
                    one);
                EXPECT_EQ(render(
                              look,
                              [&](QPainter& p, int x, int baseline, const QString& s) {
                                  cache.drawElided(p, x, baseline, s, fm, width);
                              },
                              one),
                          elided)
                    << "elided to " << width;
            }
        }
    }
}

// A view that kept the glyphs of its lines draws them anew in another font,
// and the list elides its rows anew at another width: each looks as a new
// view made that way.
TEST(ShapedLineCache, ViewsDrawAnewInAnotherFontOrWidth) {
    QFont big = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    big.setPointSize(15);
    QString text;
    for (const QString& line : sampleLines()) text += line + '\n';
    std::vector<std::string> rows;
    for (const QString& line : sampleLines()) rows.push_back(line.toStdString());

    ui::PlainTextView view;
    view.resize(400, 200);
    view.setPlainText(text);
    (void)view.grab();
    view.setFont(big);
    ui::PlainTextView fresh;
    fresh.resize(400, 200);
    fresh.setFont(big);
    fresh.setPlainText(text);
    EXPECT_EQ(view.grab().toImage(), fresh.grab().toImage());

    ui::LineList list;
    list.resize(400, 200);
    list.setLines(rows);
    (void)list.grab();
    list.resize(150, 200);
    ui::LineList narrow;
    narrow.resize(150, 200);
    narrow.setLines(rows);
    EXPECT_EQ(list.grab().toImage(), narrow.grab().toImage());
    list.setFont(big);
    narrow.setFont(big);
    EXPECT_EQ(list.grab().toImage(), narrow.grab().toImage());
}
