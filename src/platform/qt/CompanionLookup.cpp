/*
 * Finds an installed application's program from its desktop entry. applicationFolders lists the
 * XDG application folders in lookup order, readFile loads a candidate entry, execProgram takes the
 * first argument of its Exec line, and findApplication resolves a bare name through PATH and
 * returns the first path that FileItem::fromPath accepts. Nothing is shared between calls: each
 * one reads the environment and the files anew.
 */
#include "platform/qt/CompanionLookup.h"

#include "platform/Text.h"

#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::qt {
namespace {

// An unset variable gives the empty string, so callers treat unset and empty alike.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Undoes the value escapes of a desktop entry: \s \n \t \r \\.
std::string unescapeValue(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A lone backslash at the very end is kept as it is; an unknown escape such as \x keeps
        // both characters, while "a\sb" becomes "a b".
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char c = v[++i];
        switch (c) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default:
            out += '\\';
            out += c;
            break;
        }
    }
    return out;
}

// The whole file as raw bytes; none when it cannot be opened.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::vector<std::string> applicationFolders() {
    std::vector<std::string> folders;
    std::string home = env("XDG_DATA_HOME");
    // A relative or unset XDG_DATA_HOME falls back to $HOME/.local/share, and with no HOME either
    // the user's folder is left out.
    if (home.empty() || home.front() != '/') {
        const std::string h = env("HOME");
        home = h.empty() ? std::string() : h + "/.local/share";
    }
    if (!home.empty()) folders.push_back(home + "/applications");
    std::string dirs = env("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    for (std::string& d : split(dirs, ":")) {
        if (d.empty() || d.front() != '/') continue;
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        folders.push_back(d + "/applications");
    }
    return folders;
}

std::optional<std::string> execProgram(std::string_view text) {
    bool inEntryGroup = false;
    for (const std::string& rawLine : split(text, "\n")) {
        const std::string line = trim(rawLine);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header ends the entry group, so Exec keys in later groups are
            // ignored.
            inEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntryGroup) continue;
        const auto eq = line.find('=');
        // Only the first Exec key of the group counts: its result is returned at once, even when
        // empty.
        if (eq == std::string::npos || trim(line.substr(0, eq)) != "Exec") continue;
        const std::string value = unescapeValue(trim(line.substr(eq + 1)));
        // First argument of the command line; double quotes group, and
        // inside them a backslash takes the next character literally.
        std::string program;
        std::size_t i = 0;
        // Example: "\"/opt/my tool\" %f" gives "/opt/my tool" and "tool --x" gives "tool"; an
        // unclosed quote takes the rest of the value.
        if (i < value.size() && value[i] == '"') {
            for (++i; i < value.size() && value[i] != '"'; ++i) {
                if (value[i] == '\\' && i + 1 < value.size()) ++i;
                program += value[i];
            }
        } else {
            while (i < value.size() && value[i] != ' ' && value[i] != '\t') program += value[i++];
        }
        return program;
    }
    return std::nullopt;
}

std::optional<FileItem> findApplication(std::string_view identifier) {
    if (identifier.empty()) return std::nullopt;
    const std::string entryName = std::string(identifier) + ".desktop";
    for (const std::string& folder : applicationFolders()) {
        const auto text = readFile(folder + "/" + entryName);
        if (!text) continue;
        const auto program = execProgram(*text);
        // An entry without a program is passed over and later folders are still tried.
        if (!program || program->empty()) continue;
        std::string path = *program;
        // A name with a slash is used as it stands; a bare name not found in PATH passes the entry
        // over.
        if (path.find('/') == std::string::npos) {
            path = QStandardPaths::findExecutable(QString::fromStdString(path)).toStdString();
            if (path.empty()) continue;
        }
        if (auto item = FileItem::fromPath(path)) return item;
    }
    return std::nullopt;
}

}  // namespace platform::qt
