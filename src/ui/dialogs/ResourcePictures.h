#pragma once
// The two pictures of the secondary windows, loaded from the application's
// resources on first use and kept for the rest of the run.

#include <QPixmap>
#include <QString>

#include <functional>

namespace dialogs {

// One named picture: loads its file when asked and holding none, keeps the
// first picture a load gives, and hands that same picture (one shared
// QPixmap, same cacheKey) to every caller from then on. A load that gives
// none (a null pixmap) is not kept, so the next call loads again; a failure
// that the loader throws reaches the caller, and the next call loads again.
class PictureItem {
public:
    using Loader = std::function<QPixmap(const QString& fileName)>;

    PictureItem(QString fileName, Loader loader);
    QPixmap get();
    const QString& fileName() const { return fileName_; }

private:
    QString fileName_;
    Loader loader_;
    QPixmap held_;
};

// Loads a picture of the application's resources (":/" + file name).
QPixmap loadResourcePicture(const QString& fileName);

// The about box's picture, "imagevx.bmp" (200 x 151).
QPixmap imagevx();
// The program icon, "quorvel_64_64.png" (64 x 64).
QPixmap quorvel_64_64();

}  // namespace dialogs
