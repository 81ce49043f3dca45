/*
 * Stores text lines and copy-list paths compactly. TextLines keeps one shared text plus the offset
 * where each line starts, and hands out each line as a view worked out from two neighbouring
 * offsets. CopyList keeps every path end to end in one byte string, with the end offset of each
 * path. Offsets and indices are 32-bit, so both refuse sizes that would not fit, and the
 * comparisons walk the lines or paths one by one.
 */
#include "conversion/ResultLists.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace conversion {

TextLines::TextLines(std::string text, std::string_view separator) {
    // Starts are stored as 32-bit offsets, so a text of UINT32_MAX bytes or more is refused before
    // any work.
    if (text.size() >= UINT32_MAX) throw std::length_error("text too long for its lines");
    auto data = std::make_shared<Data>();
    data->text = std::move(text);
    data->separatorSize = separator.size();
    std::vector<std::uint32_t>& starts = data->starts;
    const std::string& all = data->text;
    // `starts` and `all` refer into the object now shared through data_, so filling them below
    // fills the stored lines.
    data_ = data;
    // An empty separator gives a single line holding the whole text.
    if (separator.empty()) {
        starts.push_back(0);
        return;
    }
    std::size_t pos = 0;
    if (separator.size() == 1) {
        const char* const bytes = all.data();
        const std::size_t size = all.size();
        // Room for lines of 16 bytes on average at once; rarely more is needed.
        starts.reserve(size / 16 + 16);
        // Every text gets at least one start, and a separator at the very end adds an empty last
        // line: a\nbc\n gives starts 0, 2 and 5, so the lines a, bc and an empty one.
        for (;;) {
            starts.push_back(static_cast<std::uint32_t>(pos));
            const void* hit = std::memchr(bytes + pos, separator[0], size - pos);
            if (!hit) return;
            pos = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes) + 1;
        }
    }
    // Longer separators are found with find, and each next line starts just past the whole
    // separator.
    for (;;) {
        starts.push_back(static_cast<std::uint32_t>(pos));
        const auto hit = all.find(separator, pos);
        if (hit == std::string::npos) break;
        pos = hit + separator.size();
    }
}

TextLines::TextLines(std::string text, std::string_view separator, std::vector<std::uint32_t> starts) {
    if (text.size() >= UINT32_MAX) throw std::length_error("text too long for its lines");
    // The given starts are kept as they are, with no check against the text.
    data_ = std::make_shared<const Data>(Data{std::move(text), separator.size(), std::move(starts)});
}

TextLines::TextLines(std::initializer_list<std::string_view> lines) {
    auto data = std::make_shared<Data>();
    data->separatorSize = 1;
    for (const auto line : lines) {
        // Lines are joined with one newline, which is why separatorSize is 1; an empty list gives
        // no lines at all, unlike the splitting constructor.
        if (!data->starts.empty()) data->text += '\n';
        data->starts.push_back(static_cast<std::uint32_t>(data->text.size()));
        data->text += line;
    }
    data_ = std::move(data);
}

const std::string& TextLines::text() const {
    static const std::string none;
    return data_ ? data_->text : none;
}

std::string_view TextLines::operator[](std::size_t i) const {
    const Data& d = *data_;
    const std::size_t begin = d.starts[i];
    const std::size_t end = i + 1 < d.starts.size() ? d.starts[i + 1] - d.separatorSize : d.text.size();
    return std::string_view(d.text).substr(begin, end - begin);
}

std::vector<std::string> TextLines::toVector() const { return {begin(), end()}; }

// Equal when both hold the same count of lines with the same bytes, however each was split.
bool operator==(const TextLines& a, const TextLines& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

bool operator==(const TextLines& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

CopyList::CopyList(std::initializer_list<std::string_view> paths) {
    for (const auto p : paths) push_back(p);
}

CopyList::CopyList(const std::vector<std::string>& paths) {
    for (const auto& p : paths) push_back(p);
}

void CopyList::clear() {
    bytes_.clear();
    pathEnds_.clear();
    entries_.clear();
}

void CopyList::push_back(std::string_view path) { pushShared(addPath(path)); }

void CopyList::reservePaths(std::size_t paths, std::size_t bytes) {
    // Only the path storage is reserved; entries_ gets no room here.
    pathEnds_.reserve(paths);
    bytes_.reserve(bytes);
}

std::uint32_t CopyList::addPath(std::string_view folder, std::string_view name) {
    // Each path's index is returned as 32 bits, so the list takes no more than UINT32_MAX paths.
    if (pathEnds_.size() >= UINT32_MAX) throw std::length_error("copy list too long");
    // Folder and name are joined with nothing between them, so the folder /a/ and the name C3.wav
    // give /a/C3.wav.
    bytes_.append(folder).append(name);
    pathEnds_.push_back(bytes_.size());
    return static_cast<std::uint32_t>(pathEnds_.size() - 1);
}

std::vector<std::string> CopyList::toVector() const { return {begin(), end()}; }

bool operator==(const CopyList& a, const CopyList& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

bool operator==(const CopyList& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace conversion
