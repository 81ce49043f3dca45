#pragma once
// The menu bar as designed, entry by entry in design order: the File menu,
// then the Settings menu. The tests of the menu bar, of the window's menu
// item accessors and of the menu shortcuts read their expectations here.

#include "appshared/MenuBar1.h"

#include <QAction>
#include <QKeySequence>

#include <cstring>
#include <iterator>

namespace guitest {

struct MenuRow {
    const char* name;
    app::MenuBar1::Kind kind;
    const char* text;
    const char* shortcut;  // as designed; nullptr: never set
    QKeySequence keys;
    const char* parent;  // the top menu that holds it; "" for a top menu
    QAction::MenuRole role;
};

inline const MenuRow kMenuRows[] = {
    {"FileMenu", app::MenuBar1::Kind::TopMenu, "&File", "", {}, "", QAction::NoRole},
    {"FileOpenEXS24file", app::MenuBar1::Kind::Item, "Open EXS24 file", "Cmd+o", QKeySequence(Qt::CTRL | Qt::Key_O),
     "FileMenu", QAction::NoRole},
    {"UntitledSeparator", app::MenuBar1::Kind::Separator, "-", nullptr, {}, "FileMenu", QAction::NoRole},
    {"FileLoadnextfile", app::MenuBar1::Kind::Item, "Load next file", "Cmd+Shift+n",
     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), "FileMenu", QAction::NoRole},
    {"FileLoadpreviousfile", app::MenuBar1::Kind::Item, "Load previous file", "Cmd+Shift+p",
     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), "FileMenu", QAction::NoRole},
    {"UntitledSeparator0", app::MenuBar1::Kind::Separator, "-", nullptr, {}, "FileMenu", QAction::NoRole},
    {"FileExportSFZfile", app::MenuBar1::Kind::Item, "Export SFZ file", "Cmd+s", QKeySequence(Qt::CTRL | Qt::Key_S),
     "FileMenu", QAction::NoRole},
    {"UntitledSeparator1", app::MenuBar1::Kind::Separator, "-", nullptr, {}, "FileMenu", QAction::NoRole},
    {"FileQuit", app::MenuBar1::Kind::QuitItem, "E&xit", "Cmd+Q", QKeySequence(Qt::CTRL | Qt::Key_Q), "FileMenu",
     QAction::QuitRole},
    {"FileAboutQuorvel", app::MenuBar1::Kind::ApplicationItem, "About Quorvel", "", {}, "FileMenu", QAction::AboutRole},
    {"SettingsMenu", app::MenuBar1::Kind::TopMenu, "Settings", "", {}, "", QAction::NoRole},
    {"SettingsCopySFZtexttoclipboard", app::MenuBar1::Kind::Item, "Copy SFZ text to clipboard", "Cmd+Shift+c",
     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), "SettingsMenu", QAction::NoRole},
    {"SettingsHideconvertedfiles", app::MenuBar1::Kind::Item, "Hide converted files", "Cmd+Shift+h",
     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), "SettingsMenu", QAction::NoRole},
    {"SettingsIncludeloopinfo", app::MenuBar1::Kind::Item, "Include loop info in SFZ file", "Cmd+Shift+i",
     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), "SettingsMenu", QAction::NoRole},
    {"SettingsQuitafterexport", app::MenuBar1::Kind::Item, "Quit after export", "Cmd+Shift+q",
     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q), "SettingsMenu", QAction::NoRole},
    {"SettingsCopysamplestoSFZdirectory", app::MenuBar1::Kind::Item, "Copy all samples to SFZ directory", "Cmd+Shift+d",
     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), "SettingsMenu", QAction::NoRole},
    {"UntitledSeparator2", app::MenuBar1::Kind::Separator, "-", nullptr, {}, "SettingsMenu", QAction::NoRole},
    {"SettingsOpenOrvaline", app::MenuBar1::Kind::Item, "Open Orvaline", "Cmd+Shift+b",
     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), "SettingsMenu", QAction::NoRole},
};

// The row of that name; nullptr when the design has none.
inline const MenuRow* menuRow(const char* name) {
    for (const MenuRow& r : kMenuRows)
        if (std::strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

}  // namespace guitest
