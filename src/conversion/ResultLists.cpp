#include "conversion/ResultLists.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace conversion {

TextLines::TextLines(std::string text, std::string_view separator)
    : text_(std::move(text)), separatorSize_(separator.size()) {
    if (text_.size() >= UINT32_MAX) throw std::length_error("text too long for its lines");
    if (separator.empty()) {
        starts_.push_back(0);
        return;
    }
    std::size_t pos = 0;
    if (separator.size() == 1) {
        const char* const data = text_.data();
        const std::size_t size = text_.size();
        // Room for lines of 16 bytes on average at once; rarely more is needed.
        starts_.reserve(size / 16 + 16);
        for (;;) {
            starts_.push_back(static_cast<std::uint32_t>(pos));
            const void* hit = std::memchr(data + pos, separator[0], size - pos);
            if (!hit) return;
            pos = static_cast<std::size_t>(static_cast<const char*>(hit) - data) + 1;
        }
    }
    for (;;) {
        starts_.push_back(static_cast<std::uint32_t>(pos));
        const auto hit = text_.find(separator, pos);
        if (hit == std::string::npos) break;
        pos = hit + separator.size();
    }
}

TextLines::TextLines(std::initializer_list<std::string_view> lines) : separatorSize_(1) {
    for (const auto line : lines) {
        if (!starts_.empty()) text_ += '\n';
        starts_.push_back(static_cast<std::uint32_t>(text_.size()));
        text_ += line;
    }
}

void TextLines::clear() {
    text_.clear();
    starts_.clear();
}

std::string_view TextLines::operator[](std::size_t i) const {
    const std::size_t begin = starts_[i];
    const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] - separatorSize_ : text_.size();
    return std::string_view(text_).substr(begin, end - begin);
}

std::vector<std::string> TextLines::toVector() const { return {begin(), end()}; }

bool operator==(const TextLines& a, const TextLines& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

bool operator==(const TextLines& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

CopyList::CopyList(std::initializer_list<std::string> paths) {
    for (const auto& p : paths) push_back(p);
}

CopyList::CopyList(const std::vector<std::string>& paths) {
    for (const auto& p : paths) push_back(p);
}

void CopyList::clear() {
    paths_.clear();
    entries_.clear();
}

void CopyList::push_back(std::string path) { pushShared(addPath(std::move(path))); }

void CopyList::reservePaths(std::size_t paths) { paths_.reserve(paths); }

std::uint32_t CopyList::addPath(std::string path) {
    if (paths_.size() >= UINT32_MAX) throw std::length_error("copy list too long");
    paths_.push_back(std::move(path));
    return static_cast<std::uint32_t>(paths_.size() - 1);
}

std::vector<std::string> CopyList::toVector() const { return {begin(), end()}; }

bool operator==(const CopyList& a, const CopyList& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

bool operator==(const CopyList& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace conversion
