/*
 * Builds the shared menu bar from the design tables and finds its entries by name. shared() makes
 * one MenuBar1, parented to the application object. The constructor runs one builder per table,
 * each through addMenu, which makes the top menu first and then adds each item to it by that
 * menu's name. Each top menu and item is recorded in entries_ for lookup. The top menus themselves
 * have no parent, are kept in topMenus_, are deleted by the destructor and are shown by installIn
 * in a window's QMenuBar.
 */
#include "appshared/MenuBar1.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <iterator>
#include <stdexcept>

namespace app {
namespace {

QPointer<MenuBar1> g_sharedMenuBar;

}  // namespace

MenuBar1* MenuBar1::shared() {
    // The QPointer clears itself when the bar is destroyed, so a later call builds a new one.
    if (!g_sharedMenuBar) {
        // Lives as long as the application object; a failed build leaves the
        // cell empty, so the next call builds a whole new bar.
        auto* bar = new MenuBar1();
        bar->setParent(QCoreApplication::instance());
        g_sharedMenuBar = bar;
    }
    return g_sharedMenuBar;
}

MenuBar1::MenuBar1() {
    try {
        Untitled0();
        Untitled1();
    } catch (...) {
        // A throwing constructor runs no destructor, and the parentless menus already made would
        // stay behind, so they are deleted here before rethrowing.
        qDeleteAll(topMenus_);
        throw;
    }
}

MenuBar1::~MenuBar1() { qDeleteAll(topMenus_); }

QKeySequence MenuBar1::keySequence(const QString& shortcutText) {
    QString s = shortcutText;
    // Every "Cmd" becomes "Ctrl" before parsing: "Cmd+Shift+n" becomes "Ctrl+Shift+n".
    s.replace(QStringLiteral("Cmd"), QStringLiteral("Ctrl"));
    return QKeySequence::fromString(s, QKeySequence::PortableText);
}

void MenuBar1::addTopMenu(const char* name, const char* text) {
    auto* menu = new QMenu(QString::fromUtf8(text));
    menu->setObjectName(QString::fromUtf8(name));
    QAction* action = menu->menuAction();
    action->setObjectName(menu->objectName());
    action->setVisible(true);
    topMenus_.push_back(menu);
    entries_.push_back({menu->objectName(), Kind::TopMenu, action, QString(), true, QString()});
}

void MenuBar1::addItem(const char* menuName, Kind kind, const char* name, const char* text, const char* shortcut) {
    // The top menu must already exist, so addTopMenu has to run first; an unknown menu name
    // throws, and the constructor's catch deletes what was built.
    QMenu* menu = child(QString::fromUtf8(menuName));
    if (!menu) throw std::logic_error(std::string("no top menu ") + menuName);
    // Parented to its menu, so the action is deleted with that menu.
    auto* action = new QAction(menu);
    action->setObjectName(QString::fromUtf8(name));
    action->setVisible(true);
    if (kind == Kind::Separator) {
        // No text: the style would draw it beside the line.
        action->setSeparator(true);
    } else {
        action->setText(QString::fromUtf8(text));
        // The empty shortcut text of "About Quorvel" gives an empty key sequence, that is, no
        // shortcut.
        action->setShortcut(keySequence(QString::fromUtf8(shortcut)));
        action->setShortcutContext(Qt::WindowShortcut);
    }
    if (kind == Kind::QuitItem) {
        action->setMenuRole(QAction::QuitRole);
        // The quit item ends the application by itself; no window code is bound to it.
        connect(action, &QAction::triggered, qApp, &QCoreApplication::quit);
    } else if (kind == Kind::ApplicationItem) {
        action->setMenuRole(QAction::AboutRole);
    } else {
        action->setMenuRole(QAction::NoRole);
    }
    menu->addAction(action);
    entries_.push_back({action->objectName(), kind, action,
                        kind == Kind::Separator ? QString() : QString::fromUtf8(shortcut), kind != Kind::Separator,
                        QString::fromUtf8(menuName)});
}

void MenuBar1::addMenu(std::span<const EntryDesign> design) {
    // Each table must be non-empty, and its first entry is the top menu.
    const EntryDesign& top = design.front();
    addTopMenu(top.name, top.text);
    // Each later entry goes into that menu, in table order.
    for (const EntryDesign& e : design.subspan(1)) addItem(top.name, e.kind, e.name, e.text, e.shortcut);
}

// One builder for each table of the menu bar's design.
static_assert(std::size(kMenuBarDesign) == 2, "a table of the menu bar's design without its builder");

void MenuBar1::Untitled0() { addMenu(kMenuBarDesign[0]); }

void MenuBar1::Untitled1() { addMenu(kMenuBarDesign[1]); }

QAction* MenuBar1::lookup(const QString& name) const {
    // Top menus and items share one list, searched in building order; the first name that matches
    // wins.
    for (const Entry& e : entries_)
        if (e.name == name) return e.action;
    return nullptr;
}

QMenu* MenuBar1::child(const QString& name) const {
    for (QMenu* m : topMenus_)
        if (m->objectName() == name) return m;
    return nullptr;
}

void MenuBar1::installIn(QMenuBar* bar) const {
    // The window's bar shows these menus, but they stay owned by this object.
    for (QMenu* m : topMenus_) bar->addMenu(m);
}

}  // namespace app
