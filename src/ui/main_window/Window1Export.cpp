// The export: the SFZ text of the last conversion goes into "<base name>.sfz"
// beside the instrument; when "Copy Samples to SFZ-Directory" is ticked, every
// sample file of the copy list goes into the folder "<base name> Samples"
// beside it; when "Quit after export..." is ticked, the application quits
// afterwards, but only after an export in which everything arrived.
//
// The copy works on what it finds when the export starts: the copy list is
// taken whole and the sample folder is fixed once, so nothing that runs
// during the pending-event passes of the copy can change either.

#include "ui/main_window/Window1.h"

#include "app/App.h"
#include "model/EXS24Records.h"
#include "platform/FileCopy.h"
#include "platform/TextOutput.h"
#include "ui/Guard.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace ui {
namespace {

// The SFZ text decides by its length in characters, not bytes. Bytes that
// do not begin a UTF-8 sequence (continuation bytes) are not counted.
std::size_t characterCount(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void showExportMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Export SFZ"), text, QMessageBox::Ok, parent);
    box.exec();
}

// Leaves the busy state on every way out of the copy, a failure included.
class BusyState {
public:
    explicit BusyState(Window1* w) : w_(w) { w_->EingabeMoeglich(false); }
    ~BusyState() {
        if (w_) guarded("Leaving the busy state", [this] { w_->EingabeMoeglich(true); });
    }
    // Leaves it now; a failure here passes on to the caller.
    void leave() {
        Window1* w = w_;
        w_ = nullptr;
        w->EingabeMoeglich(true);
    }
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

private:
    Window1* w_;
};

void exportNow(Window1& w) {
    // Everything the export works on, taken once now.
    const std::string sfzText = w.textfilestring;
    const std::optional<platform::FileItem> instrument = app::app()->globalfolderitem;
    std::optional<platform::FileItem> folder;
    if (instrument) folder = instrument->parent();
    if (characterCount(sfzText) <= 20 || !folder) {
        w.EingabeMoeglich(true);
        return;
    }

    const std::string baseName = model::BaseName(instrument->name());
    const std::string folderPath = folder->nativePath();
    const std::optional<platform::FileItem> sfzFile = platform::FileItem::fromPath(folderPath + "/" + baseName + ".sfz");
    if (!sfzFile || !platform::writeWindows1252File(sfzFile->path(), sfzText)) {
        w.EingabeMoeglich(true);
        showExportMessage(&w, QStringLiteral("The SFZ file \"%1.sfz\" could not be written.")
                                  .arg(QString::fromStdString(baseName)));
        return;
    }

    std::size_t notCopied = 0;
    std::string samplesFolderName;
    if (w.chkBoxCopySFZSamples()->isChecked()) {
        const std::vector<std::string> entries = w.ListeMitSamples;
        const std::optional<platform::FileItem> destination =
            platform::FileItem::fromPath(folderPath + "/" + baseName + " Samples/");
        samplesFolderName = baseName + " Samples";
        BusyState busy(&w);
        for (const std::string& entry : entries) {
            std::error_code ignored;
            if (destination) std::filesystem::create_directory(destination->path(), ignored);
            const std::optional<platform::FileItem> source = platform::FileItem::fromPath(entry);
            if (!source || !destination) {
                ++notCopied;
                continue;
            }
            // Keeps the window painted; clicks and keys wait for the end.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!w.CopyFileOrFolder(*source, *destination)) ++notCopied;
        }
        busy.leave();
    } else {
        w.EingabeMoeglich(true);
    }

    const bool quit = w.btn_AutoQuit()->isChecked() && notCopied == 0;
    w.EingabeMoeglich(true);

    if (notCopied > 0) {
        const QString what = notCopied == 1 ? QStringLiteral("1 sample could not be copied")
                                            : QStringLiteral("%1 samples could not be copied").arg(notCopied);
        showExportMessage(&w, QStringLiteral("%1 into the folder \"%2\". The SFZ file was written.")
                                  .arg(what, QString::fromStdString(samplesFolderName)));
    }
    // Runs once the export has returned to the event loop.
    if (quit) QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

}  // namespace

bool Window1::CopyFileOrFolder(const platform::FileItem& source, const platform::FileItem& destinationFolder) {
    return platform::copyFileOrFolder(source, destinationFolder);
}

// The export runs as the window's work: no conversion, load or refill of the
// folder list starts while it runs (one that comes up waits for its end).
void Window1::btn_Export_Action(QPushButton*) {
    runWhenIdle("Export", [this] { exportNow(*this); });
}

}  // namespace ui
