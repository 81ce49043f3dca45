#pragma once
// The application's two declared document types, "text" and
// "EXS-Sampler-Files". Declared once at start-up; afterwards a type is
// referred to by its name alone: the open dialog's filter and the main
// window's drop acceptance take "EXS-Sampler-Files". A file is of a type
// when its name ends in "." and the type's extension, in any letter case.
// Outside the program the desktop learns the instrument type from
// resources/quorvel-exs.xml and resources/quorvel.desktop.in.

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace app {

struct FileType {
    std::string Name;
    std::string Extensions;  // without the dot
    // kept-for-design: the declaration's macOS values; nothing in the program
    // reads them (the desktop learns the type from resources/).
    std::string MacType;
    std::string MacCreator;
    std::string MimeType;
    bool Imported = false;
    std::string ConformsTo;
    std::string UTI;
};

namespace FileTypes {

inline constexpr const char* kExsTypeName = "EXS-Sampler-Files";

// Declares "text", then "EXS-Sampler-Files". A second call changes nothing.
void Initialize();

// None (nullptr) before Initialize. kept-for-design: the program finds its
// types by name (byName, matches); nothing in it calls these three.
const FileType* textfile();
const FileType* exsfiles();
// Every declared type, in the order of declaration.
const std::vector<const FileType*>& all();

// The declared type of that name, or nullptr.
const FileType* byName(std::string_view typeName);
// Whether the file name (blanks at its ends ignored) is of the named type.
bool matches(std::string_view typeName, std::string_view fileName);
// The name filter of an open dialog for the named type, e.g.
// "EXS-Sampler-Files (*.exs)"; the empty text for an unknown name.
QString dialogFilter(std::string_view typeName);

}  // namespace FileTypes
}  // namespace app
