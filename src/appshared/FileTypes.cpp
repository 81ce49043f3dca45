/*
 * Keeps the declared document types in file-level storage and answers lookups by their name.
 * Initialize fills it; before that call byName finds nothing, so matches gives false and
 * dialogFilter the empty text. Both of those go through byName.
 */
#include "appshared/FileTypes.h"

#include "platform/NameCase.h"
#include "platform/Text.h"

#include <memory>

namespace app::FileTypes {
namespace {

std::unique_ptr<FileType> ptextfile;
std::unique_ptr<FileType> pexsfiles;
std::vector<const FileType*> pAllFileTypes;

}  // namespace

void Initialize() {
    // The early return keeps a second call from adding the types to the list twice.
    if (ptextfile) return;
    ptextfile =
        std::make_unique<FileType>(FileType{"text", "txt", "TEXT", "R*ch", "", true, "public.content", "public.text"});
    pAllFileTypes.push_back(ptextfile.get());
    pexsfiles =
        std::make_unique<FileType>(FileType{kExsTypeName, "EXS", ".EXS", "????", "", true, "", "com.apple.logic.exs"});
    pAllFileTypes.push_back(pexsfiles.get());
}

const FileType* textfile() { return ptextfile.get(); }
const FileType* exsfiles() { return pexsfiles.get(); }
const std::vector<const FileType*>& all() { return pAllFileTypes; }

const FileType* byName(std::string_view typeName) {
    // Linear search in declaration order; the first type of that name wins.
    for (const FileType* t : pAllFileTypes)
        if (t->Name == typeName) return t;
    return nullptr;
}

bool matches(std::string_view typeName, std::string_view fileName) {
    const FileType* t = byName(typeName);
    // E.g. " Piano.exs " is trimmed, then compared with ".EXS" ignoring case, so it is of type
    // "EXS-Sampler-Files".
    return t && platform::endsWithAsciiIgnoringCase(platform::trim(fileName), "." + t->Extensions);
}

QString dialogFilter(std::string_view typeName) {
    const FileType* t = byName(typeName);
    if (!t) return {};
    // The dialog matches the pattern in any letter case.
    return QString::fromStdString(t->Name) + QStringLiteral(" (*.") +
           QString::fromStdString(platform::lower(t->Extensions)) + QStringLiteral(")");
}

}  // namespace app::FileTypes
