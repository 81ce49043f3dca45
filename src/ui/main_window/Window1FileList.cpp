// The instrument folder list: the instruments beside the current one, the
// current one in bold, already converted ones hidden on request; and the
// three loads from it (double click, Previous, Next). Each row keeps the real
// file name, so a load opens that very file whatever the letter case of its
// ending.

#include "ui/main_window/Window1.h"

#include "app/App.h"
#include "model/InstrumentFolder.h"
#include "platform/Text.h"

#include <QFile>
#include <QFont>
#include <QListWidgetItem>

#include <algorithm>
#include <stdexcept>

namespace ui {
namespace {

// The row's real file name, as the folder gives it.
constexpr int kFileNameRole = Qt::UserRole;

QString fileNameText(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

// The folder's entries that are not folders; none when it cannot be listed.
std::vector<std::string> fileNamesOf(const platform::FileItem& folder) {
    if (!folder.isFolder()) return {};
    try {
        return folder.fileNames();
    } catch (const platform::FileError& e) {
        qWarning("The folder %s cannot be listed: %s", folder.path().c_str(), e.what());
        return {};
    }
}

}  // namespace

void Window1::FuelleFileListe(const platform::FileItem& folder) {
    fllist_PreviousFilename.clear();
    fllist_NextFilename.clear();
    QListWidget* list = lstBoxFileList();
    list->clear();
    const auto& current = app::app()->globalfolderitem;
    if (!current) throw std::logic_error("the folder list needs a current instrument");

    const model::FolderListing listing = model::ListInstrumentFolder(
        fileNamesOf(folder), current->name(), btnIgnoreConvertedFiles()->isChecked());

    QFont bold = list->font();
    bold.setBold(true);
    for (const model::FolderRow& row : listing.rows) {
        auto* item = new QListWidgetItem(fileNameText(row.text));
        item->setData(kFileNameRole, QByteArray::fromStdString(row.fileName));
        if (row.current) item->setFont(bold);
        list->addItem(item);
    }
    fllist_PreviousFilename = listing.previousFilename;
    fllist_NextFilename = listing.nextFilename;
    btn_Prev()->setEnabled(!fllist_PreviousFilename.empty());
    btn_Next()->setEnabled(!fllist_NextFilename.empty());
}

bool Window1::GibtEsHierzuSFZFile_Fast(const platform::FileItem& folder, const std::string& fileName) {
    if (!btnIgnoreConvertedFiles()->isChecked()) return false;
    std::vector<std::string> names = fileNamesOf(folder);
    for (std::string& n : names) n = platform::lower(n);
    std::sort(names.begin(), names.end());
    return model::HasSfzFile(names, fileName);
}

void Window1::btnIgnoreConvertedFiles_Action(QCheckBox*) {
    runWhenIdle("Hide converted files", [this] {
        const auto& current = app::app()->globalfolderitem;
        if (!current) return;
        if (const auto folder = current->parent()) FuelleFileListe(*folder);
    });
}

// ---- Loads from the list ----

void Window1::loadFromFolderList(const platform::FileItem& folder, const std::string& fileName) {
    const auto file = platform::FileItem::fromPath(folder.nativePath() + "/" + fileName);
    if (!file || !file->exists()) return;  // gone since the list was filled
    app::app()->globalfolderitem = *file;
    LoadButton()->setDefault(false);
    cycleNow();
    btn_AutoQuit()->setChecked(false);
}

void Window1::lstBoxFileList_DoubleClick(QListWidget*) {
    const auto& current = app::app()->globalfolderitem;
    if (!current) return;
    const auto folder = current->parent();
    if (!folder) return;
    const QList<QListWidgetItem*> selected = lstBoxFileList()->selectedItems();
    if (selected.isEmpty()) return;  // no row, no file
    const std::string fileName = selected.first()->data(kFileNameRole).toByteArray().toStdString();
    // The row and its folder as they are now; the load may have to wait.
    runWhenIdle("Folder list double click",
                [this, folder = *folder, fileName] { loadFromFolderList(folder, fileName); });
}

void Window1::loadNeighbour(bool next) {
    const std::string name = next ? fllist_NextFilename : fllist_PreviousFilename;
    if (fileNameText(name).size() < 5) return;  // ".exs" alone names no instrument
    const auto& current = app::app()->globalfolderitem;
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

void Window1::lstBoxFileList_CellAction(QListWidget*, int, int) {}
void Window1::lstBoxFileList_Change(QListWidget*) {}

}  // namespace ui
