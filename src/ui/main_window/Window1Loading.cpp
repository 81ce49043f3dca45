// Loading an instrument through the open dialog and by a drop on the window.

#include "ui/main_window/Window1.h"

#include "appshared/AppServices.h"
#include "appshared/FileTypes.h"
#include "ui/Guard.h"
#include "ui/Modal.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

namespace ui {
namespace {

// The path of a local file URL as the bytes of the file's name: a name that
// is not UTF-8 comes percent-encoded ("%FF") and must not pass through a
// QString. "" for anything else.
std::string localPathOf(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    if (!url.host().isEmpty() && url.host() != QStringLiteral("localhost")) return {};
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

// Where the open dialog starts: the user's documents folder (as the desktop's
// user-dirs name it) where it exists, else the home folder. A folder that
// does not exist would be typed into the dialog as a file name.
QString openDialogFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

}  // namespace

std::optional<platform::FileItem> Window1::droppedInstrument(const QMimeData* mime) const {
    // Only the first dropped item counts.
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty()) return std::nullopt;
    const auto file = platform::FileItem::fromPath(localPathOf(mime->urls().first()));
    if (!file || !file->exists() || file->isFolder()) return std::nullopt;
    if (!app::FileTypes::matches(acceptedFileType_, file->name())) return std::nullopt;
    return file;
}

void Window1::LoadButton_Action(QPushButton*) {
    runWhenIdle("Load EXS", [this] {
        {
            // The desktop's own dialog filters by letter case; Qt's matches
            // "*.exs" in any case.
            QFileDialog dialog(this, QStringLiteral("Select a EXS24 file"), openDialogFolder(),
                               app::FileTypes::dialogFilter(app::FileTypes::kExsTypeName));
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            if (execModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
                const auto chosen =
                    platform::FileItem::fromPath(QFile::encodeName(dialog.selectedFiles().first()).toStdString());
                if (chosen) {
                    app::services()->setCurrentInstrument(*chosen);
                    LoadButton()->setDefault(false);
                }
            }
        }
        // After Cancel too: the current instrument is converted again.
        cycleNow();
    });
}

void Window1::DropFileOnWindow(QDropEvent* drop) {
    const auto file = droppedInstrument(drop ? drop->mimeData() : nullptr);
    if (!file) return;
    // The drop is answered at once: the drag source hears "finished" when
    // the drop event returns, not after the conversion. Everything the drop
    // does (the current instrument, the default button, the cycle) runs
    // after that, as one piece of the window's work, so nothing is set
    // inside the drop and no export runs between a new current instrument
    // and its conversion.
    QMetaObject::invokeMethod(
        this,
        [this, file = *file] {
            guarded("Drop", [&] {
                runWhenIdle("Drop", [this, file] {
                    app::services()->setCurrentInstrument(file);
                    LoadButton()->setDefault(false);
                    cycleNow();
                });
            });
        },
        Qt::QueuedConnection);
}

// Files are taken by the window, not by the name field.
void Window1::FileName_DropObject(QLineEdit*, QDropEvent*, int) {}

}  // namespace ui
