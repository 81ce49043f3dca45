#pragma once
// The pixels a widget painted last, kept with a key of what it painted them
// from: when the widget is to paint the same again, in the same place of a
// raster image (its window's, or a picture made of it), it copies them back
// instead. Only a widget that fills its background with an opaque plain
// colour keeps pixels, so what it painted never depends on what lies under
// it; and only where one device pixel is one pixel of the widget.

#include <QByteArray>
#include <QFont>
#include <QImage>

#include <initializer_list>

class QPainter;
class QRegion;
class QWidget;

namespace ui {

class PaintedPixels {
public:
    // Appends numbers that the painting depends on to a key.
    static void appendToKey(QByteArray& key, std::initializer_list<qint64> numbers) {
        for (const qint64 n : numbers) key.append(reinterpret_cast<const char*>(&n), sizeof n);
    }

    // Copies the kept pixels onto `widget` with `painter` (begun on it in its
    // paint event) and returns true when they were painted from `key` and in
    // the widget's look now; else returns false and paints nothing.
    bool paintKept(QPainter& painter, const QWidget* widget, const QByteArray& key) const;
    // Keeps what `painter` has just painted on `widget` from `key`, when it
    // painted all of it (`painted` is the region of the paint event).
    void keep(QPainter& painter, const QWidget* widget, const QRegion& painted, QByteArray key);

private:
    // What else the pixels depend on.
    struct Look {
        QImage::Format format = QImage::Format_Invalid;
        QSize size;
        qint64 palette = 0;
        int colorGroup = 0;
        QFont font;
        int dpi = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Look&) const = default;
    };
    // The image `painter` paints on and where `widget` is in it, when kept
    // pixels can stand for its painting there.
    static const QImage* target(QPainter& painter, const QWidget* widget, QRect& where, Look& look);

    QImage pixels_;
    QByteArray key_;
    Look look_;
};

}  // namespace ui
