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

#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>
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
    const std::vector<Entry>& entries() const { return entries_; }  // test-seam
    const std::vector<QMenu*>& topMenus() const { return topMenus_; }

    // Shows the top menus in a window's menu bar.
    void installIn(QMenuBar* bar) const;

    // "Cmd+Shift+n" -> Ctrl+Shift+N.
    static QKeySequence keySequence(const QString& shortcutText);

    // One entry of the menu bar's design: a top menu (the first entry of
    // its table) or an entry of that menu.
    struct EntryDesign {
        Kind kind;
        const char* name;
        const char* text;
        const char* shortcut;  // nullptr for a top menu and a separator
    };

private:
    MenuBar1();
    void Untitled0();  // the File menu
    void Untitled1();  // the Settings menu
    void addTopMenu(const char* name, const char* text);
    void addItem(const char* menu, Kind kind, const char* name, const char* text, const char* shortcut);
    void addMenu(std::span<const EntryDesign> design);

    std::vector<Entry> entries_;
    std::vector<QMenu*> topMenus_;
};

// The menu bar's design, one table per top menu in the order of building.
// clang-format off
inline constexpr MenuBar1::EntryDesign kFileMenuDesign[] = {
    {MenuBar1::Kind::TopMenu, menu::FileMenu, "&File", nullptr},
    {MenuBar1::Kind::Item, menu::FileOpenEXS24file, "Open EXS24 file", "Cmd+o"},
    {MenuBar1::Kind::Separator, menu::UntitledSeparator, "-", nullptr},
    {MenuBar1::Kind::Item, menu::FileLoadnextfile, "Load next file", "Cmd+Shift+n"},
    {MenuBar1::Kind::Item, menu::FileLoadpreviousfile, "Load previous file", "Cmd+Shift+p"},
    {MenuBar1::Kind::Separator, menu::UntitledSeparator0, "-", nullptr},
    {MenuBar1::Kind::Item, menu::FileExportSFZfile, "Export SFZ file", "Cmd+s"},
    {MenuBar1::Kind::Separator, menu::UntitledSeparator1, "-", nullptr},
    {MenuBar1::Kind::QuitItem, menu::FileQuit, "E&xit", "Cmd+Q"},
    {MenuBar1::Kind::ApplicationItem, menu::FileAboutQuorvel, "About Quorvel", ""},
};
inline constexpr MenuBar1::EntryDesign kSettingsMenuDesign[] = {
    {MenuBar1::Kind::TopMenu, menu::SettingsMenu, "Settings", nullptr},
    {MenuBar1::Kind::Item, menu::SettingsCopySFZtexttoclipboard, "Copy SFZ text to clipboard", "Cmd+Shift+c"},
    {MenuBar1::Kind::Item, menu::SettingsHideconvertedfiles, "Hide converted files", "Cmd+Shift+h"},
    {MenuBar1::Kind::Item, menu::SettingsIncludeloopinfo, "Include loop info in SFZ file", "Cmd+Shift+i"},
    {MenuBar1::Kind::Item, menu::SettingsQuitafterexport, "Quit after export", "Cmd+Shift+q"},
    {MenuBar1::Kind::Item, menu::SettingsCopysamplestoSFZdirectory, "Copy all samples to SFZ directory", "Cmd+Shift+d"},
    {MenuBar1::Kind::Separator, menu::UntitledSeparator2, "-", nullptr},
    {MenuBar1::Kind::Item, menu::SettingsOpenOrvaline, "Open Orvaline", "Cmd+Shift+b"},
};
// clang-format on

// The tables the menu bar is built from, in the order of building: the File
// menu (Untitled0), then the Settings menu (Untitled1).
inline constexpr std::span<const MenuBar1::EntryDesign> kMenuBarDesign[] = {kFileMenuDesign, kSettingsMenuDesign};

// Whether a menu entry runs a window's code: the items and the application
// item (the quit item quits by itself).
constexpr bool runsWindowCode(const MenuBar1::EntryDesign& e) {
    return e.kind == MenuBar1::Kind::Item || e.kind == MenuBar1::Kind::ApplicationItem;
}

// The design name of the first entry of `menus` that runs a window's code
// and that the rows of `bound` (each with the name of the entry it binds as
// `item`) do not bind exactly once; nullptr when each is bound once.
template <class Row>
constexpr const char* firstItemNotBoundOnce(std::span<const std::span<const MenuBar1::EntryDesign>> menus,
                                            std::span<const Row> bound) {
    for (std::span<const MenuBar1::EntryDesign> design : menus) {
        for (const MenuBar1::EntryDesign& e : design) {
            if (!runsWindowCode(e)) continue;
            std::size_t rows = 0;
            for (const Row& r : bound) rows += std::string_view(r.item) == e.name ? 1 : 0;
            if (rows != 1) return e.name;
        }
    }
    return nullptr;
}

// The first row of `bound` that binds no entry of `menus` that runs a
// window's code; bound.size() when every row binds one.
template <class Row>
constexpr std::size_t firstRowBindingNoItem(std::span<const std::span<const MenuBar1::EntryDesign>> menus,
                                            std::span<const Row> bound) {
    for (std::size_t i = 0; i < bound.size(); ++i) {
        bool item = false;
        for (std::span<const MenuBar1::EntryDesign> design : menus)
            for (const MenuBar1::EntryDesign& e : design)
                item = item || (runsWindowCode(e) && std::string_view(bound[i].item) == e.name);
        if (!item) return i;
    }
    return bound.size();
}

// Where checkMenuBindings stops the compiler when it fails: the compiler
// gives the message with this function's arguments, the design name of the
// menu item (`Item`, a QUORVEL_DESIGN_NAME) or the place of the menu action's
// row in its table (`Row`).
template <const char* Item, std::size_t Row, bool RowBindsAnItem>
consteval bool menuActionsFit() {
    static_assert(Item == nullptr, "the menu actions do not bind every item of the menu bar once");
    static_assert(RowBindsAnItem, "a menu action binds no item of the menu bar");
    return true;
}

// Whether `Bound`, a table of rows each with the name of the entry it binds
// as `item`, binds every entry of `Menus` (a list of menu tables) that runs a
// window's code, each once, and nothing else; checked while the program
// compiles. A window checks its menu actions against kMenuBarDesign. Use as
// static_assert(checkMenuBindings<kMenuBarDesign, bindings>()).
template <const auto& Menus, const auto& Bound>
consteval bool checkMenuBindings() {
    using Row = std::remove_cvref_t<decltype(Bound[0])>;
    constexpr std::size_t row = firstRowBindingNoItem<Row>(Menus, Bound);
    static_assert(menuActionsFit<firstItemNotBoundOnce<Row>(Menus, Bound), row, row == std::size(Bound)>());
    return true;
}

}  // namespace app
