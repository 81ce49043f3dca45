#include "platform/LineIndex.h"

#include <cstring>

namespace platform {

LineIndex IndexLines(std::string_view text) {
    LineIndex index;
    std::size_t most = 0;
    // The line that begins at starts.back() ends at `end` (not counted).
    const auto lineEndsAt = [&](std::size_t end) {
        const std::size_t length = end - index.starts.back();
        if (length > most) {
            most = length;
            index.longest = static_cast<int>(index.starts.size() - 1);
        }
    };
    const char* bytes = text.data();
    std::size_t i = 0;
    while (const void* found = i < text.size() ? std::memchr(bytes + i, '\n', text.size() - i) : nullptr) {
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
        lineEndsAt(at);
        index.starts.push_back(at + 1);
        i = at + 1;
    }
    lineEndsAt(text.size());
    return index;
}

}  // namespace platform
