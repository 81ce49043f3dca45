// The instrument folder list: the instruments beside the current one, the
// current one in bold, already converted ones hidden on request; and the
// three loads from it (double click, Previous, Next). The window keeps the
// listing with each row's real file name, so a load opens that very file
// whatever the letter case of its ending, and whatever bytes its name holds.

#include "ui/main_window/Window1.h"

#include "appshared/AppServices.h"
#include "model/InstrumentFolder.h"
#include "platform/Text.h"
#include "ui/TextBytes.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ui {
namespace {

// The rows of the list: each one's text made when the list shows it.
class FolderRows final : public ListBox::Rows {
public:
    explicit FolderRows(std::shared_ptr<const model::FolderListing> listing) : listing_(std::move(listing)) {}
    int count() const override { return static_cast<int>(listing_->rowCount()); }
    QString text(int row) const override { return fromBytes(listing_->rowText(static_cast<std::size_t>(row))); }
    bool bold(int row) const override {
        const auto& rows = listing_->currentRows;
        return std::binary_search(rows.begin(), rows.end(), static_cast<std::uint32_t>(row));
    }

private:
    std::shared_ptr<const model::FolderListing> listing_;
};

// The folder's entries that are not folders; none when it cannot be listed.
model::FolderNames fileNamesOf(const platform::FileItem& folder) {
    if (!folder.isFolder()) return {};
    try {
        return model::FolderNames::read(folder.path(), model::MattersToListing);
    } catch (const platform::FileError& e) {
        qWarning("The folder %s cannot be listed: %s", folder.path().c_str(), e.what());
        return {};
    }
}

}  // namespace

void Window1::FuelleFileListe(const platform::FileItem& folder) {
    fllist_PreviousFilename.clear();
    fllist_NextFilename.clear();
    folderListing_ = nullptr;
    std::shared_ptr<const model::FolderListing> listing;
    try {
        const auto current = app::services()->currentInstrument();
        if (!current) throw std::logic_error("the folder list needs a current instrument");
        listing = std::make_shared<const model::FolderListing>(
            model::ListInstrumentFolder(fileNamesOf(folder), current->name(), btnIgnoreConvertedFiles()->isChecked()));
    } catch (...) {
        lstBoxFileList()->clear();
        throw;
    }

    // The rows are the listing's; the file names stay in it.
    lstBoxFileList()->setRows(std::make_shared<const FolderRows>(listing));
    fllist_PreviousFilename = listing->previousFilename;
    fllist_NextFilename = listing->nextFilename;
    folderListing_ = std::move(listing);
    btn_Prev()->setEnabled(!fllist_PreviousFilename.empty());
    btn_Next()->setEnabled(!fllist_NextFilename.empty());
}

bool Window1::GibtEsHierzuSFZFile(const platform::FileItem& folder, const std::string& fileName) {
    if (!btnIgnoreConvertedFiles()->isChecked()) return false;
    if (!folder.isFolder()) return false;
    return model::HasSfzFile(model::FolderNames::read(folder.path(), model::MattersToListing), fileName);
}

bool Window1::GibtEsHierzuSFZFile_Fast(const platform::FileItem& folder, const std::string& fileName) {
    if (!btnIgnoreConvertedFiles()->isChecked()) return false;
    if (!folder.isFolder()) return false;
    const auto candidate = platform::FileItem::fromPath(folder.nativePath() + "/" + model::SfzNameFor(fileName));
    return candidate && candidate->exists();
}

void Window1::btnIgnoreConvertedFiles_Action(QCheckBox*) {
    runWhenIdle("Hide converted files", [this] {
        const auto current = app::services()->currentInstrument();
        if (!current) return;
        if (const auto folder = current->parent()) FuelleFileListe(*folder);
    });
}

// ---- Loads from the list ----

void Window1::loadFromFolderList(const platform::FileItem& folder, const std::string& fileName) {
    const auto file = platform::FileItem::fromPath(folder.nativePath() + "/" + fileName);
    if (!file || !file->exists()) return;  // gone since the list was filled
    app::services()->setCurrentInstrument(*file);
    LoadButton()->setDefault(false);
    cycleNow();
    btn_AutoQuit()->setChecked(false);
}

void Window1::lstBoxFileList_DoubleClick(ListBox*) {
    const auto current = app::services()->currentInstrument();
    if (!current) return;
    const auto folder = current->parent();
    if (!folder) return;
    const int row = lstBoxFileList()->selectedRow();
    if (row < 0 || !folderListing_ || static_cast<std::size_t>(row) >= folderListing_->rowCount())
        return;  // no row, no file
    const std::string fileName(folderListing_->fileName(static_cast<std::size_t>(row)));
    // The row and its folder as they are now; the load may have to wait.
    runWhenIdle("Folder list double click",
                [this, folder = *folder, fileName] { loadFromFolderList(folder, fileName); });
}

void Window1::loadNeighbour(bool next) {
    const std::string name = next ? fllist_NextFilename : fllist_PreviousFilename;
    if (platform::characterCount(name) < 5) return;  // ".exs" alone names no instrument
    const auto current = app::services()->currentInstrument();
    if (!current) return;
    const auto folder = current->parent();
    if (!folder) return;
    loadFromFolderList(*folder, name);
}

// The neighbours are read when the load runs, so queued presses walk on.
void Window1::btn_Prev_Action(QPushButton*) {
    runWhenIdle("Previous", [this] { loadNeighbour(false); });
}

void Window1::btn_Next_Action(QPushButton*) {
    runWhenIdle("Next", [this] { loadNeighbour(true); });
}

void Window1::lstBoxFileList_CellAction(ListBox*, int, int) {}
void Window1::lstBoxFileList_Change(ListBox*) {}

}  // namespace ui
