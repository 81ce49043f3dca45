#pragma once
// A text that is read as a std::string and shared without a copy: the SFZ
// text of the last conversion, which the window, its preview and the
// clipboard hold at once. Assigning replaces the whole text; nobody changes
// the bytes of a text that is shared.

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace ui {

class SharedText {
public:
    SharedText() = default;
    SharedText& operator=(std::string text) {
        text_ = std::make_shared<const std::string>(std::move(text));
        return *this;
    }
    // Holds `text` itself (null is the empty text).
    void share(std::shared_ptr<const std::string> text) { text_ = std::move(text); }
    std::shared_ptr<const std::string> shared() const { return text_; }

    const std::string& str() const { return text_ ? *text_ : empty_; }
    operator const std::string&() const { return str(); }  // NOLINT: reads as the std::string it holds
    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }
    std::size_t find(std::string_view part, std::size_t from = 0) const { return str().find(part, from); }
    void clear() { text_.reset(); }

    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& t) { return out << t.str(); }

private:
    inline static const std::string empty_;
    std::shared_ptr<const std::string> text_;
};

}  // namespace ui
