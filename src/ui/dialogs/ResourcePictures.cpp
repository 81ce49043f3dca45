#include "ui/dialogs/ResourcePictures.h"

#include <utility>

// The resources are compiled into a static library: their registration must
// be asked for by name, or the linker leaves it out.
static void registerResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(quorvel);
        return true;
    }();
    (void)registered;
}

namespace dialogs {

PictureItem::PictureItem(QString fileName, Loader loader)
    : fileName_(std::move(fileName)), loader_(std::move(loader)) {}

QPixmap PictureItem::get() {
    if (held_.isNull()) held_ = loader_(fileName_);
    return held_;
}

QPixmap loadResourcePicture(const QString& fileName) {
    registerResources();
    return QPixmap(QStringLiteral(":/") + fileName);
}

QPixmap imagevx() {
    static PictureItem item(QStringLiteral("imagevx.bmp"), loadResourcePicture);
    return item.get();
}

QPixmap quorvel_64_64() {
    static PictureItem item(QStringLiteral("quorvel_64_64.png"), loadResourcePicture);
    return item.get();
}

}  // namespace dialogs
