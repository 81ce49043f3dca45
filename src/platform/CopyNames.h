#pragma once
// The names of a copy: a path kept one name a level, its text written out
// only when a message needs it. docs/architecture.md, "The export's safety".

#include "platform/CopyWay.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

namespace platform::copying {

// One level of a path: its name in the folder above (at the top, the whole
// path text) and, for a destination folder, its device and inode.
struct Named {
    std::shared_ptr<const Named> up;  // none at the top
    std::string name;
    FileId id{};
};
using NamedPtr = std::shared_ptr<const Named>;

NamedPtr nameIn(const NamedPtr& up, std::string_view name, const FileId& id = {});

// The path text of `folder` ("" for none).
std::string textOf(const Named* folder);
// The path text of `name` inside `folder`.
std::string textOf(const Named* folder, std::string_view name);

// A source's path as the walk meets it, its text written out only when
// asked for: a whole text, a name in a folder of the walk, or none (while
// the walk only counts).
class PathText {
public:
    PathText() = default;
    PathText(const std::string& whole) : name_(whole), given_(true) {}  // implicit: a text names a path
    PathText(NamedPtr folder, std::string_view name) : folder_(std::move(folder)), name_(name), given_(true) {}

    bool none() const { return !given_; }
    std::string text() const { return folder_ ? textOf(folder_.get(), name_) : std::string(name_); }
    // The path as a folder of the walk, whose entries are named inside it.
    NamedPtr folder() const { return nameIn(folder_, name_); }

private:
    NamedPtr folder_;
    std::string_view name_;
    bool given_ = false;
};

}  // namespace platform::copying
