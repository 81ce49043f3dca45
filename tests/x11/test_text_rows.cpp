// Rows of the two lists and lines of the preview show their glyphs whole: a
// row that holds accented capitals and descenders shows as many inked pixel
// rows as the same text drawn with room around it, and its ink stays inside
// the row. The pixels are read from the X windows from outside the program
// (xwd), with the lists' and the preview's fonts at 10 and 12 px; the same
// program runs again at twice the scale (QT_SCALE_FACTOR=2).
//
// Runs under `xvfb-run` with the xcb platform, without a window manager
// (tests/CMakeLists.txt).

#include "app/App.h"
#include "appshared/FileTypes.h"
#include "support/Printers.h"
#include "ui/DesignTable.h"
#include "ui/ListBox.h"
#include "ui/PlainTextView.h"
#include "ui/main_window/Window1.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString kText = QString::fromUtf8("ÖÑÉ Åg_");

// The pixels of a window as xwd dumps them (the X Window Dump format: a
// header of 32-bit big-endian fields, the window's name, a colour map, then
// the image's lines). Only the 32-bit pixels of a true-colour screen are
// read, which is what Xvfb gives at depth 24.
class WindowDump {
public:
    static std::optional<WindowDump> of(WId window) {
        QProcess xwd;
        xwd.start(QStringLiteral("xwd"), {"-id", QString::number(window), "-silent"});
        if (!xwd.waitForFinished(10000) || xwd.exitCode() != 0) {
            ADD_FAILURE() << "xwd failed: " << xwd.readAllStandardError().toStdString();
            return {};
        }
        WindowDump d;
        d.bytes_ = xwd.readAllStandardOutput();
        if (d.bytes_.size() < 100) return {};
        const std::uint32_t headerSize = d.field(0), bitsPerPixel = d.field(11), colours = d.field(19);
        if (d.field(1) != 7 || d.field(2) != 2 || bitsPerPixel != 32) {
            ADD_FAILURE() << "xwd gave no 32-bit pixels";
            return {};
        }
        d.width_ = int(d.field(4));
        d.height_ = int(d.field(5));
        d.lsbFirst_ = d.field(7) == 0;
        d.bytesPerLine_ = int(d.field(12));
        d.mask_ = d.field(14) | d.field(15) | d.field(16);
        d.image_ = qsizetype(headerSize) + qsizetype(colours) * 12;
        if (d.bytes_.size() < d.image_ + qsizetype(d.bytesPerLine_) * d.height_) return {};
        return d;
    }

    int width() const { return width_; }
    int height() const { return height_; }

    // The colour of pixel (x, y), as the screen holds it.
    std::uint32_t at(int x, int y) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.constData()) + image_ +
                        qsizetype(y) * bytesPerLine_ + qsizetype(x) * 4;
        const std::uint32_t v = lsbFirst_ ? p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24
                                          : std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        return v & mask_;
    }

    // The lines of `area` that hold a pixel of another colour than the
    // background's, which is the colour of the area's top left pixel.
    std::vector<int> inkedLines(const QRect& area) const {
        std::vector<int> lines;
        const QRect a = area & QRect(0, 0, width_, height_);
        const std::uint32_t background = at(a.left(), a.top());
        for (int y = a.top(); y <= a.bottom(); ++y)
            for (int x = a.left(); x <= a.right(); ++x)
                if (at(x, y) != background) {
                    lines.push_back(y);
                    break;
                }
        return lines;
    }

private:
    std::uint32_t field(int i) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.constData()) + 4 * i;
        return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    }

    QByteArray bytes_;
    qsizetype image_ = 0;
    int width_ = 0, height_ = 0, bytesPerLine_ = 0;
    bool lsbFirst_ = true;
    std::uint32_t mask_ = 0;
};

// `r`, given in `widget`'s coordinates, in its window's pixels on screen.
QRect inWindowPixels(const QWidget* widget, const QRect& r) {
    const qreal scale = widget->devicePixelRatioF();
    const QRect w(widget->mapTo(widget->window(), r.topLeft()), r.size());
    return QRectF(w.x() * scale, w.y() * scale, w.width() * scale, w.height() * scale).toAlignedRect();
}

// Waits until the X server shows the latest paint of `window`: painted
// now, then a round trip to the server, which handles requests in order.
void untilDrawn(QWidget* window) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->repaint();
    QGuiApplication::sync();
}

// Three rows, the middle one holding the text, in the bold face when asked.
class ThreeRows final : public ui::ListBox::Rows {
public:
    explicit ThreeRows(bool bold) : bold_(bold) {}
    int count() const override { return 3; }
    QString text(int row) const override { return row == 1 ? kText : QString(); }
    bool bold(int row) const override { return row == 1 && bold_; }

private:
    bool bold_;
};

class TextRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "runs under xvfb-run with QT_QPA_PLATFORM=xcb";
        app::FileTypes::Initialize();
        application = new app::App();
        application->Event_NewDocument();  // the main window, with no instrument
        window = ui::Window1::existing();
        ASSERT_NE(window, nullptr);
        window->move(0, 0);
        // No list or preview has the focus, which would draw its frame.
        window->FileName()->setFocus();
        reference = new QLabel();
        reference->setAlignment(Qt::AlignCenter);
        reference->setAutoFillBackground(true);
        reference->move(0, window->frameGeometry().bottom() + 20);
    }
    static void TearDownTestSuite() {
        delete reference;
        delete window;
        delete application;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // How many pixel lines hold ink when `font` draws the text with room
    // around it, in the colours of `view`.
    static int inkedLinesWithRoom(const QFont& font, const QWidget* view) {
        QPalette colours = reference->palette();
        colours.setColor(QPalette::Window, view->palette().color(QPalette::Base));
        colours.setColor(QPalette::WindowText, view->palette().color(QPalette::Text));
        reference->setPalette(colours);
        reference->setFont(font);
        reference->setText(kText);
        reference->resize(300, 6 * QFontMetrics(font).height());
        reference->show();
        untilDrawn(reference);
        const auto dump = WindowDump::of(reference->winId());
        if (!dump) return -1;
        return int(dump->inkedLines(QRect(0, 0, dump->width(), dump->height())).size());
    }

    // Checks that the ink inside `area` (the view's viewport) lies in the
    // lines of `row` (both in the viewport's coordinates), and that there are
    // as many inked lines as with room around the text.
    static void expectWholeInside(QWidget* viewport, const QRect& row, int withRoom) {
        untilDrawn(window);
        const auto dump = WindowDump::of(window->winId());
        ASSERT_TRUE(dump);
        const std::vector<int> lines = dump->inkedLines(inWindowPixels(viewport, viewport->rect()));
        const QRect rowPixels = inWindowPixels(viewport, row);
        ASSERT_FALSE(lines.empty()) << "no text drawn";
        EXPECT_EQ(int(lines.size()), withRoom) << "inked lines " << lines.front() << ".." << lines.back();
        EXPECT_GE(lines.front(), rowPixels.top()) << "ink above the row";
        EXPECT_LE(lines.back(), rowPixels.bottom()) << "ink below the row";
    }

    static inline app::App* application = nullptr;
    static inline ui::Window1* window = nullptr;
    static inline QLabel* reference = nullptr;
};

// Both lists, each at 10 and 12 px, plain and (as the folder list shows
// converted files) bold.
TEST_F(TextRows, ListRowsHoldAccentedCapitalsAndDescenders) {
    struct Case {
        const char* list;
        bool bold;
    };
    for (const Case c : {Case{"ListBox1", false}, Case{"lstBoxFileList", false}, Case{"lstBoxFileList", true}}) {
        for (const int px : {10, 12}) {
            SCOPED_TRACE(std::string(c.list) + (c.bold ? " bold " : " ") + std::to_string(px) + " px");
            ui::ListBox* list = c.list == std::string("ListBox1") ? window->ListBox1() : window->lstBoxFileList();
            list->setFont(ui::designFont({.size = px}));
            list->setRows(std::make_shared<ThreeRows>(c.bold));
            QFont face = list->font();
            face.setBold(c.bold);
            const int withRoom = inkedLinesWithRoom(face, list);
            ASSERT_GT(withRoom, 0);
            expectWholeInside(list->viewport(), list->visualRect(list->model()->index(1, 0)), withRoom);
            list->clear();
        }
    }
}

// A preview line between two others, at 10 and 12 px.
TEST_F(TextRows, PreviewLinesHoldAccentedCapitalsAndDescenders) {
    ui::PlainTextView* view = window->EditField2();
    for (const int px : {10, 12}) {
        SCOPED_TRACE(std::to_string(px) + " px");
        view->setFont(ui::designFont({.size = px}));
        view->setPlainText(QStringLiteral("\n") + kText + QStringLiteral("\n"));
        const int withRoom = inkedLinesWithRoom(view->font(), view);
        ASSERT_GT(withRoom, 0);
        // The middle line, as the view tells assistive technology where its
        // first character stands.
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(view)->textInterface();
        ASSERT_NE(text, nullptr);
        const QRect first = text->characterRect(1);
        const QRect line(view->viewport()->mapFromGlobal(first.topLeft()), first.size());
        expectWholeInside(view->viewport(), QRect(0, line.top(), view->viewport()->width(), line.height()), withRoom);
    }
    view->clear();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
