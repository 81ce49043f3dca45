// Menu item accessors: each finds the item of its name in the window's menu
// bar at every call. The search starts at the menu bar and goes into its top
// menus, so it reaches the top menus and the items inside them alike. The
// item found is the one in the menu, not a copy: hiding it hides the entry.

#include "ui/main_window/Window1.h"

#include "appshared/MenuBar1.h"

#include <QMenu>
#include <QMenuBar>

#include <string>

namespace ui {
namespace {

// kept-for-design: the helpers of the menu item accessors below.
QAction* findItem(const QList<QAction*>& actions, const QString& name) {
    for (QAction* a : actions) {
        if (a->objectName() == name) return a;
        if (QMenu* menu = a->menu()) {
            if (menu->objectName() == name) return a;
            if (QAction* inside = findItem(menu->actions(), name)) return inside;
        }
    }
    return nullptr;
}
QAction* menuItem(const QMainWindow* window, const char* name) {
    const auto* bar = qobject_cast<const QMenuBar*>(window->menuWidget());
    if (!bar) throw DesignError(std::string("no menu bar to find ") + name + " in");
    QAction* item = findItem(bar->actions(), QString::fromUtf8(name));
    if (!item) throw DesignError(std::string("no menu item ") + name);
    return item;
}

}  // namespace

#define QUORVEL_MENU_ITEM(Name) \
    QAction* Window1::Name() const { return menuItem(this, app::menu::Name); }
QUORVEL_MENU_ITEM(SettingsMenu)
QUORVEL_MENU_ITEM(SettingsOpenOrvaline)
QUORVEL_MENU_ITEM(UntitledSeparator2)
QUORVEL_MENU_ITEM(SettingsCopysamplestoSFZdirectory)
QUORVEL_MENU_ITEM(SettingsQuitafterexport)
QUORVEL_MENU_ITEM(SettingsIncludeloopinfo)
QUORVEL_MENU_ITEM(SettingsHideconvertedfiles)
QUORVEL_MENU_ITEM(SettingsCopySFZtexttoclipboard)
QUORVEL_MENU_ITEM(FileMenu)
QUORVEL_MENU_ITEM(FileAboutQuorvel)
QUORVEL_MENU_ITEM(FileQuit)
QUORVEL_MENU_ITEM(UntitledSeparator1)
QUORVEL_MENU_ITEM(FileExportSFZfile)
QUORVEL_MENU_ITEM(UntitledSeparator0)
QUORVEL_MENU_ITEM(FileLoadpreviousfile)
QUORVEL_MENU_ITEM(FileLoadnextfile)
QUORVEL_MENU_ITEM(UntitledSeparator)
QUORVEL_MENU_ITEM(FileOpenEXS24file)
#undef QUORVEL_MENU_ITEM

}  // namespace ui
