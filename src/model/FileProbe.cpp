#include "model/FileProbe.h"

#include "platform/FileItem.h"

namespace model {

const FileProbe::Answer& FileProbe::ask(const std::string& pathText) {
    const auto hit = answers_.find(pathText);
    if (hit != answers_.end()) return hit->second;
    Answer answer{false, false};
    if (const auto item = platform::FileItem::fromPath(pathText)) {
        const auto kind = item->kind();
        answer.exists = kind != platform::FileItem::Kind::None;
        answer.folder = kind == platform::FileItem::Kind::Folder;
    }
    return answers_.emplace(pathText, answer).first->second;
}

bool FileProbe::exists(const std::string& pathText) { return ask(pathText).exists; }
bool FileProbe::isFolder(const std::string& pathText) { return ask(pathText).folder; }

}  // namespace model
