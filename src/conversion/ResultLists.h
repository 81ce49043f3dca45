#pragma once
// The two lists a conversion hands to the window, held compactly: a listing
// of a million chunks or a copy list of a million regions makes no string
// of its own per entry.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace conversion {

// Walks a list by index; `Ref` is what one entry reads as.
template <class List, class Ref>
class IndexIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::remove_cvref_t<Ref>;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<std::is_reference_v<Ref>, const value_type*, void>;
    using reference = Ref;
    IndexIterator() = default;
    IndexIterator(const List* list, std::size_t i) : list_(list), i_(i) {}
    Ref operator*() const { return (*list_)[i_]; }
    pointer operator->() const requires std::is_reference_v<Ref> { return &(*list_)[i_]; }
    IndexIterator& operator++() { return ++i_, *this; }
    IndexIterator operator++(int) { return IndexIterator(list_, i_++); }
    difference_type operator-(const IndexIterator& o) const {
        return static_cast<difference_type>(i_) - static_cast<difference_type>(o.i_);
    }
    bool operator==(const IndexIterator& o) const { return i_ == o.i_; }

private:
    const List* list_ = nullptr;
    std::size_t i_ = 0;
};

// Lines of one text, each seen as a view into that text. The separator is
// not part of any line. The text and where its lines start never change once
// made: a copy shares them, so handing the lines on copies no bytes.
class TextLines {
public:
    TextLines() = default;
    TextLines(std::string text, std::string_view separator);
    // Lines whose starts are known: `starts` must be what splitting `text`
    // at each separator gives (0 first). An empty separator makes each line
    // end where the next begins.
    TextLines(std::string text, std::string_view separator, std::vector<std::uint32_t> starts);
    TextLines(std::initializer_list<std::string_view> lines);

    std::size_t size() const { return data_ ? data_->starts.size() : 0; }
    bool empty() const { return size() == 0; }
    void clear() { data_.reset(); }
    std::string_view operator[](std::size_t i) const;
    const std::string& text() const;  // the lines and their separators
    std::vector<std::string> toVector() const;

    using const_iterator = IndexIterator<TextLines, std::string_view>;
    using iterator = const_iterator;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const TextLines& a, const TextLines& b);
    friend bool operator==(const TextLines& a, const std::vector<std::string>& b);

private:
    struct Data {
        std::string text;
        std::size_t separatorSize = 0;
        std::vector<std::uint32_t> starts;  // where each line begins in text
    };
    std::shared_ptr<const Data> data_;  // null: no lines
};

// The copy list (ListeMitSamples): one path per written region, in region
// order, duplicates kept. Regions that share a sample share one path text;
// the path texts lie one after another in one text.
class CopyList {
public:
    CopyList() = default;
    CopyList(std::initializer_list<std::string_view> paths);
    CopyList(const std::vector<std::string>& paths);  // NOLINT: a list of paths is a copy list

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear();
    std::string_view operator[](std::size_t i) const { return path(entries_[i]); }
    void push_back(std::string_view path);
    std::vector<std::string> toVector() const;

    // Adds a path text that later entries can share; gives its number.
    std::uint32_t addPath(std::string_view path) { return addPath(path, {}); }
    // The same for the path `folder` followed by `name`.
    std::uint32_t addPath(std::string_view folder, std::string_view name);
    // Appends an entry for a path added before.
    void pushShared(std::uint32_t pathNumber) { entries_.push_back(pathNumber); }
    void reserve(std::size_t entries) { entries_.reserve(entries); }
    void reservePaths(std::size_t paths, std::size_t bytes);

    using const_iterator = IndexIterator<CopyList, std::string_view>;
    using iterator = const_iterator;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const CopyList& a, const CopyList& b);
    friend bool operator==(const CopyList& a, const std::vector<std::string>& b);

private:
    std::string_view path(std::uint32_t number) const {
        const std::size_t from = number == 0 ? 0 : pathEnds_[number - 1];
        return std::string_view(bytes_).substr(from, pathEnds_[number] - from);
    }

    std::string bytes_;                   // the path texts, one after another
    std::vector<std::size_t> pathEnds_;   // where each path text ends in bytes_
    std::vector<std::uint32_t> entries_;  // a path's number per entry
};

}  // namespace conversion
