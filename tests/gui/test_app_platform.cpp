// Platform services of the application object: the companion lookup in a
// temporary XDG folder tree (and what it does to the companion menu item),
// the user-defaults store and the hide-converted-files preference.

#include "app/App.h"
#include "appshared/FileTypes.h"
#include "appshared/MenuBar1.h"
#include "platform/qt/CompanionLookup.h"
#include "platform/qt/UserDefaults.h"
#include "support/Printers.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "ui/main_window/Window1.h"

#include <QAction>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using exstest::ScopedEnv;

// Builds a minimal desktop entry whose only group is [Desktop Entry], with the given line as its
// last key; a line such as "TryExec=/x" therefore leaves the entry with no Exec key at all.
std::string entry(const std::string& exec) { return "[Desktop Entry]\nType=Application\nName=Tool\n" + exec + "\n"; }

// Each case writes its entries into a fresh temporary tree, points the XDG variables at it and
// compares the program path found; the expected order is XDG_DATA_HOME first, then each
// XDG_DATA_DIRS folder from left to right.
TEST(CompanionLookup, FindsTheEntryInXdgFolderOrder) {
    // The "bare name found in PATH" case expects "sh -c true" to resolve to exactly this path, so
    // the test stops when no sh is on PATH.
    const std::string shell = QStandardPaths::findExecutable(QStringLiteral("sh")).toStdString();
    ASSERT_FALSE(shell.empty());
    // Relative to the temporary folder: "home" becomes XDG_DATA_HOME, and "first" and "second" are
    // the two XDG_DATA_DIRS entries in that order.
    struct File {
        const char* folder;  // "home", "first" or "second"
        std::string text;
    };
    struct Case {
        const char* label;
        // Files are always written under the fixed id below, so an empty or different identifier
        // has no entry to find.
        const char* id;
        std::vector<File> files;
        // nullopt means the lookup must return nothing.
        std::optional<std::string> location;
    };
    const std::string id = "org.example.Tool";
    // Field codes such as %f, %F and %U after the program are dropped. In the escaped-quotes case
    // the file holds two backslashes before each quote: the entry format's string unescaping makes
    // them one, and the Exec quoting rule then turns backslash-quote into a plain quote. An
    // absolute path comes back even if nothing is there; only a bare name is looked up in PATH.
    const Case cases[] = {
        {"empty identifier", "", {{"home", entry("Exec=/opt/tool/run")}}, std::nullopt},
        {"unknown identifier", "org.example.Other", {{"home", entry("Exec=/opt/tool/run")}}, std::nullopt},
        {"only in a system folder", id.c_str(), {{"second", entry("Exec=/opt/tool/run %F")}}, "/opt/tool/run"},
        {"the user's entry first",
         id.c_str(),
         {{"second", entry("Exec=/opt/system/run")}, {"home", entry("Exec=/home/me/run")}},
         "/home/me/run"},
        {"folders in the order of XDG_DATA_DIRS",
         id.c_str(),
         {{"second", entry("Exec=/opt/second")}, {"first", entry("Exec=/opt/first")}},
         "/opt/first"},
        {"an entry without Exec is passed over",
         id.c_str(),
         {{"first", entry("TryExec=/x")}, {"second", entry("Exec=/opt/second")}},
         "/opt/second"},
        {"quoted program with blanks",
         id.c_str(),
         {{"home", entry(R"(Exec="/opt/My Tool/run" %f)")}},
         "/opt/My Tool/run"},
        {"escaped quotes inside quotes",
         id.c_str(),
         {{"home", entry(R"(Exec="/opt/Tool \\"Pro\\"/run" %U)")}},
         "/opt/Tool \"Pro\"/run"},
        {"Exec of another group is not the entry's",
         id.c_str(),
         {{"home", "[Desktop Action New]\nExec=/opt/action\n[Desktop Entry]\nExec=/opt/main\n"}},
         "/opt/main"},
        {"bare name found in PATH", id.c_str(), {{"home", entry("Exec=sh -c true")}}, shell},
        {"bare name not in PATH", id.c_str(), {{"home", entry("Exec=no-such-program-here")}}, std::nullopt},
        {"a location that does not exist is still given",
         id.c_str(),
         {{"home", entry("Exec=/does/not/exist")}},
         "/does/not/exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        exstest::TempDir dir;
        for (const File& f : c.files) dir.write(std::string(f.folder) + "/applications/" + id + ".desktop", f.text);
        // "/" binds tighter than "+", so the value is "<dir>/first:<dir>/second/"; the trailing
        // slash on the second folder must not change the result.
        ScopedEnv env{{"XDG_DATA_HOME", dir / "home"}, {"XDG_DATA_DIRS", dir / "first" + ":" + dir / "second/"}};
        const auto found = platform::qt::findApplication(c.id);
        // Comparing presence first keeps an absent result from being dereferenced and makes an
        // unexpected hit fail as plainly as a miss.
        ASSERT_EQ(found.has_value(), c.location.has_value());
        if (found) {
            EXPECT_EQ(found->path(), *c.location);
        }
    }
}

// With both XDG variables empty the list falls back to HOME's .local/share, then /usr/local/share
// and /usr/share, each followed by "applications", as the XDG base directory defaults give for an
// unset or empty variable.
TEST(CompanionLookup, DefaultFoldersAndOpeningTheMainWindow) {
    {
        ScopedEnv env{{"XDG_DATA_HOME", ""}, {"XDG_DATA_DIRS", ""}, {"HOME", "/home/someone"}};
        const std::vector<std::string> expected = {"/home/someone/.local/share/applications",
                                                   "/usr/local/share/applications", "/usr/share/applications"};
        EXPECT_EQ(platform::qt::applicationFolders(), expected);
    }
    // The opening main window shows "Open Orvaline" only when the companion's
    // entry names a program that exists.
    struct Case {
        const char* label;
        std::optional<std::string> exec;  // none: no entry at all
        bool visible;
    };
    const std::string shell = QStandardPaths::findExecutable(QStringLiteral("sh")).toStdString();
    const Case cases[] = {
        {"no entry", std::nullopt, false},
        {"entry naming a missing program", "Exec=/does/not/exist %F", false},
        {"entry naming an existing program", "Exec=" + shell, true},
    };
    app::FileTypes::Initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        exstest::TempDir dir;
        if (c.exec) dir.write(std::string("home/applications/") + ui::kCompanionBundleID + ".desktop", entry(*c.exec));
        // XDG_DATA_DIRS names a folder never created, so entries installed on the machine cannot
        // make the item show.
        ScopedEnv env{{"XDG_DATA_HOME", dir / "home"}, {"XDG_DATA_DIRS", dir / "none"}};
        // The item belongs to the shared menu bar and outlives each App, so it is made visible
        // first; the check then sees only what opening the main window decided.
        QAction* item = app::MenuBar1::shared()->lookup(QStringLiteral("SettingsOpenOrvaline"));
        item->setVisible(true);
        app::App application;
        application.Event_NewDocument();
        EXPECT_EQ(item->isVisible(), c.visible);
        // Window and item are reset for the next case; the App ends with the loop body, which is
        // needed because a second live App throws.
        delete ui::Window1::existing();
        item->setVisible(true);
    }
}

// Keys match regardless of letter case and are written to the file in lower case; an empty key is
// neither stored nor found.
TEST(UserDefaults, KeysIgnoreLetterCase) {
    exstest::TempDir dir;
    const QString file = QString::fromStdString(dir / "defaults.ini");
    {
        platform::qt::UserDefaults store(file);
        // A key never saved loads as an empty string.
        EXPECT_EQ(store.load("IgnoreConvertedFiles"), "");
        store.save("IgnoreConvertedFiles", "1");
        EXPECT_EQ(store.load("ignoreconvertedfiles"), "1");
        EXPECT_EQ(store.load("IGNORECONVERTEDFILES"), "1");
        store.save("IGNOREConvertedFiles", "0");  // replaces the value
        store.save("", "stored nowhere");
        EXPECT_EQ(store.load(""), "");
    }
    // Opened after the store's block has closed, so it reads the file as the store left it.
    QSettings raw(file, QSettings::IniFormat);
    // A single key: both differently cased saves went to it and the empty key added none.
    EXPECT_EQ(raw.allKeys(), QStringList{QStringLiteral("ignoreconvertedfiles")});
    EXPECT_EQ(raw.value(QStringLiteral("ignoreconvertedfiles")).toString(), QStringLiteral("0"));
}

// Nothing or an empty string stored makes ReadRegistry create no window; any other value creates
// the main window, its box ticked for "1" and "2" and clear for "0" and "-1".
TEST(UserDefaults, HideConvertedFilesPreference) {
    exstest::TempDir dir;
    // Native-format user settings are redirected into the temporary folder, so the
    // default-constructed QSettings below reads and writes there instead of the user's own
    // settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.path()));
    app::FileTypes::Initialize();
    struct Case {
        const char* stored;  // nullptr: nothing stored
        bool windowMade;
        bool ticked;
    };
    const Case cases[] = {{nullptr, false, false}, {"", false, false}, {"1", true, true},
                          {"0", true, false},      {"2", true, true},  {"-1", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(nothing)");
        {
            QSettings store;
            // Clearing drops the previous case's value; the block ends the QSettings object, which
            // writes its changes, before ReadRegistry runs.
            store.clear();
            if (c.stored) store.setValue(QStringLiteral("ignoreconvertedfiles"), QString::fromUtf8(c.stored));
        }
        app::App application;
        application.ReadRegistry();
        // ASSERT, because the next check dereferences the window.
        ASSERT_EQ(ui::Window1::existing() != nullptr, c.windowMade);
        if (c.windowMade) {
            EXPECT_EQ(ui::Window1::existing()->btnIgnoreConvertedFiles()->isChecked(), c.ticked);
        }
        // Deleting a null pointer does nothing, so this also serves the cases that made no window.
        delete ui::Window1::existing();
    }
    // Written and read back, through a window made by the write.
    for (const bool ticked : {true, false}) {
        {
            app::App application;
            application.WriteRegistry();  // makes the window: unticked by design
            // The first write stores "0" for the unticked box.
            EXPECT_EQ(application.LoadKeyUserDefaults("IgnoreConvertedFiles"), "0");
            ui::Window1::existing()->btnIgnoreConvertedFiles()->setChecked(ticked);
            // The second write stores the chosen state; the window is then deleted so ReadRegistry
            // below must build a new one from the stored value alone.
            application.WriteRegistry();
            delete ui::Window1::existing();
        }
        app::App application;
        application.ReadRegistry();
        EXPECT_EQ(ui::Window1::existing()->btnIgnoreConvertedFiles()->isChecked(), ticked);
        delete ui::Window1::existing();
    }
}

}  // namespace
