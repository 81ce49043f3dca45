#pragma once
// The application's one menu bar: the File menu, then the Settings menu.
// Built once, on the first call of `shared()`. Its entries are known by
// their design names only; the main window finds them by name and binds its
// menu actions to them. Each window shows the same top menus in its own
// QMenuBar widget (`installIn`), so the application and every window share
// one set of entries.
//
// Shortcut texts keep their design form ("Cmd+Shift+n"); on Linux "Cmd"
// becomes the Ctrl key.

#include "appshared/DesignName.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace app {

// The menu entries' design names, in the order of building.
namespace menu {
QUORVEL_DESIGN_NAME(FileMenu);
QUORVEL_DESIGN_NAME(FileOpenEXS24file);
QUORVEL_DESIGN_NAME(UntitledSeparator);
QUORVEL_DESIGN_NAME(FileLoadnextfile);
QUORVEL_DESIGN_NAME(FileLoadpreviousfile);
QUORVEL_DESIGN_NAME(UntitledSeparator0);
QUORVEL_DESIGN_NAME(FileExportSFZfile);
QUORVEL_DESIGN_NAME(UntitledSeparator1);
QUORVEL_DESIGN_NAME(FileQuit);
QUORVEL_DESIGN_NAME(FileAboutQuorvel);
QUORVEL_DESIGN_NAME(SettingsMenu);
QUORVEL_DESIGN_NAME(SettingsCopySFZtexttoclipboard);
QUORVEL_DESIGN_NAME(SettingsHideconvertedfiles);
QUORVEL_DESIGN_NAME(SettingsIncludeloopinfo);
QUORVEL_DESIGN_NAME(SettingsQuitafterexport);
QUORVEL_DESIGN_NAME(SettingsCopysamplestoSFZdirectory);
QUORVEL_DESIGN_NAME(UntitledSeparator2);
QUORVEL_DESIGN_NAME(SettingsOpenOrvaline);
}  // namespace menu

class MenuBar1 : public QObject {
    Q_OBJECT
public:
    enum class Kind { TopMenu, Item, QuitItem, ApplicationItem, Separator };

    struct Entry {
        QString name;
        Kind kind;
        QAction* action;       // a top menu's own action for a top menu
        QString shortcutText;  // as designed; empty when none was set
        bool shortcutSet;      // false for separators
        QString parentName;    // "" for a top menu
    };

    // The shared menu bar, built on the first call.
    static MenuBar1* shared();
    ~MenuBar1() override;

    // The entry of that name at any depth, top menus included; nullptr when none.
    QAction* lookup(const QString& name) const;
    // The top menu of that name; nullptr when none.
    QMenu* child(const QString& name) const;
    // Every entry in the order of building.
    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<QMenu*>& topMenus() const { return topMenus_; }

    // Shows the top menus in a window's menu bar.
    void installIn(QMenuBar* bar) const;

    // "Cmd+Shift+n" -> Ctrl+Shift+N.
    static QKeySequence keySequence(const QString& shortcutText);

private:
    MenuBar1();
    void Untitled0();  // the File menu
    void Untitled1();  // the Settings menu
    void addTopMenu(const char* name, const char* text);
    void addItem(const char* menu, Kind kind, const char* name, const char* text, const char* shortcut);

    std::vector<Entry> entries_;
    std::vector<QMenu*> topMenus_;
};

}  // namespace app
