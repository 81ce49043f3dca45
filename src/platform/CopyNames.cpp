#include "platform/CopyNames.h"

#include <vector>

namespace platform::copying {

NamedPtr nameIn(const NamedPtr& up, std::string_view name, const FileId& id) {
    return std::make_shared<const Named>(Named{up, std::string(name), id});
}

std::string textOf(const Named* folder) {
    std::vector<const Named*> levels;
    std::size_t size = 0;
    for (; folder; folder = folder->up.get()) {
        levels.push_back(folder);
        size += folder->name.size() + 1;
    }
    std::string text;
    text.reserve(size);
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        if (level != levels.rbegin() && (text.empty() || text.back() != '/')) text += '/';
        text += (*level)->name;
    }
    return text;
}

std::string textOf(const Named* folder, std::string_view name) {
    std::string text = textOf(folder);
    if (text.empty() || text.back() != '/') text += '/';
    text += name;
    return text;
}

}  // namespace platform::copying
