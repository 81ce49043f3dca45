/*
 * Decides when a widget's last painted pixels can be copied back instead of painted again. target
 * accepts only a raster painter that draws straight onto a QImage, shifted by whole pixels, for a
 * widget that fills its own background with an opaque solid colour. It also records where the
 * widget lies in the image and a Look of everything else the pixels depend on. keep copies that
 * rectangle after a paint that covered the whole widget; paintKept draws it back when both the key
 * and the Look still match.
 */
#include "ui/PaintedPixels.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <cmath>

namespace ui {

const QImage* PaintedPixels::target(QPainter& painter, const QWidget* widget, QRect& where, Look& look) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    const auto* image = static_cast<const QImage*>(engine->paintDevice());
    // One device pixel to a pixel of the widget, whole pixels apart.
    const QTransform t = painter.deviceTransform();
    // Only a translation by whole pixels at a device pixel ratio of 1 maps widget pixels one to
    // one. A scale, rotation or fractional offset gives nullptr.
    if (t.type() > QTransform::TxTranslate || image->devicePixelRatio() != 1 || t.dx() != std::floor(t.dx()) ||
        t.dy() != std::floor(t.dy()))
        return nullptr;
    // The background is the widget's own, all of it.
    const QBrush background = widget->palette().brush(widget->backgroundRole());
    if (!widget->autoFillBackground() || background.style() != Qt::SolidPattern || !background.isOpaque())
        return nullptr;
    where = QRect(int(t.dx()), int(t.dy()), widget->width(), widget->height());
    // The widget has to lie wholly inside the image, or the copy would take pixels from outside
    // it.
    if (!image->rect().contains(where)) return nullptr;
    look = {image->format(),
            widget->size(),
            widget->palette().cacheKey(),
            int(widget->palette().currentColorGroup()),
            widget->font(),
            widget->logicalDpiY(),
            widget->layoutDirection()};
    return image;
}

bool PaintedPixels::paintKept(QPainter& painter, const QWidget* widget, const QByteArray& key) const {
    if (pixels_.isNull() || key != key_) return false;
    QRect where;
    Look look;
    if (!target(painter, widget, where, look) || !(look == look_)) return false;
    // The image is drawn at the widget's origin; the painter's device transform places it at where
    // in the image.
    painter.drawImage(QPoint(0, 0), pixels_);
    return true;
}

void PaintedPixels::keep(QPainter& painter, const QWidget* widget, const QRegion& painted, QByteArray key) {
    QRect where;
    Look look;
    const QImage* image = target(painter, widget, where, look);
    // After a partial paint, the pixels outside that paint would be stale. The kept image is
    // dropped instead, so paintKept fails until a full paint is kept again.
    if (!image || !(QRegion(widget->rect()) - painted).isEmpty()) {
        pixels_ = QImage();
        return;
    }
    pixels_ = image->copy(where);
    key_ = std::move(key);
    look_ = look;
}

}  // namespace ui
