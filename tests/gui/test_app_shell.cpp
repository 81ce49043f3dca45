// The application shell: the name-and-version rule, the open-document
// outcomes, the menu bar's 18 entries, the document types and the launch
// arguments; a main window that cannot be made ends the program.

#include "app/App.h"
#include "app/Startup.h"
#include "appshared/FileTypes.h"
#include "appshared/MenuBar1.h"
#include "menu_table.h"
#include "support/ExsWriter.h"
#include "support/Printers.h"
#include "support/TempDir.h"
#include "ui/main_window/Window1.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace {

// A fifth field of 0, 1 or 2 adds " - Development", " - Alpha" or " - Beta", "v" with the fourth
// field and " (Linux)"; the other stage values in the table give name and version only. A third
// field of 0 or -1 is left out, so {2, 10, 0, 12, 0} reads "2.10".
TEST(AppShell, NameAndVersionRule) {
    struct Case {
        app::VersionRecord v;
        const char* text;
    };
    const Case cases[] = {
        {{2, 0, 0, 5, 3}, "Quorvel 2.0"},
        {{3, 4, 1, 7, 2}, "Quorvel 3.4.1 - Beta v7 (Linux)"},
        {{2, 10, 0, 12, 0}, "Quorvel 2.10 - Development v12 (Linux)"},
        {{5, 2, -1, 3, 1}, "Quorvel 5.2 - Alpha v3 (Linux)"},
        {{4, 0, 3, 9, 7}, "Quorvel 4.0.3"},
        {{1, 2, 0, 4, -1}, "Quorvel 1.2"},
        {app::buildVersion(), "Quorvel 1.1.9 - Beta v13 (Linux)"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::nameAndVersion(c.v), c.text);
}

// app() throws std::logic_error while no App lives and returns the live one otherwise; making a
// second App while one lives throws too, so each test holds one at a time.
TEST(AppShell, ApplicationObjectStartsEmptyAndIsReachable) {
    app::FileTypes::Initialize();
    EXPECT_THROW(app::app(), std::logic_error);
    {
        app::App application;
        EXPECT_EQ(app::app(), &application);
        // The current file item and the name-and-version text stay empty until a document event
        // fills them.
        EXPECT_FALSE(application.globalfolderitem);
        EXPECT_TRUE(application.strAppNameAndVersion.empty());
        EXPECT_EQ(application.version().MajorVersion, 1);
        EXPECT_EQ(application.version().MinorVersion, 1);
        EXPECT_EQ(application.version().BugVersion, 9);
        EXPECT_EQ(application.version().NonReleaseVersion, 13);
        EXPECT_EQ(application.version().StageCode, 2);
        EXPECT_EQ(application.version().LongVersion, "quorvel.example.org");  // the maker's host
        EXPECT_EQ(application.MenuBar(), app::MenuBar1::shared());
        EXPECT_THROW(app::App second, std::logic_error);
        application.Event_Open();
        EXPECT_EQ(ui::Window1::existing(), nullptr);  // the Open event makes no window
    }
    // After the App's block ends app() throws again, so the destructor undoes the registration.
    EXPECT_THROW(app::app(), std::logic_error);
}

// Only the first event, which makes the window, runs a conversion for a usable file; with the
// window open a usable file becomes current without a cycle, an instrument already current is
// kept, and a missing path, a folder or no item leaves nothing new current.
TEST(AppShell, OpenDocumentOutcomes) {
    exstest::TempDir dir;
    // The content is never parsed here; only the path's kind and extension matter.
    const std::string usable = dir.write("Piano.exs", "not checked here");
    const std::string other = dir.write("Other.EXS", "x");
    // A folder whose name ends in .exs, so the extension alone cannot make it count.
    const std::string folder = dir.mkdir("Folder.exs");
    const std::string missing = dir / "Missing.exs";

    struct Case {
        const char* label;
        bool windowBefore;
        const std::string* currentBefore;  // nullptr: none
        const std::string* handed;         // nullptr: no item
        const std::string* currentAfter;
        int cycles;  // conversion cycles the event led to
    };
    const Case cases[] = {
        {"first event with a usable file", false, nullptr, &usable, &usable, 1},
        {"first event with a missing file", false, nullptr, &missing, nullptr, 0},
        {"first event without an item", false, nullptr, nullptr, nullptr, 0},
        {"first event with a folder", false, nullptr, &folder, nullptr, 0},
        {"window open, usable file", true, nullptr, &usable, &usable, 0},
        {"window open, missing file", true, nullptr, &missing, nullptr, 0},
        {"window open, instrument current, usable file", true, &other, &usable, &other, 0},
        {"window open, instrument current, missing file", true, &other, &missing, &other, 0},
    };
    app::FileTypes::Initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        app::App application;
        if (c.currentBefore) application.globalfolderitem = platform::FileItem::fromPath(*c.currentBefore);
        if (c.windowBefore) application.Event_NewDocument();
        // A window the event makes is taken to start from zero cycles; an existing window's count
        // is the baseline.
        const int cyclesBefore = c.windowBefore ? ui::Window1::existing()->conversionCycles() : 0;

        // nullopt stands for an event carrying no item.
        application.Event_OpenDocument(c.handed ? platform::FileItem::fromPath(*c.handed) : std::nullopt);

        ui::Window1* window = ui::Window1::existing();
        // Every case, even one that makes nothing current, leaves a visible main window.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(ui::Window1::shared(), window);
        EXPECT_TRUE(window->isVisible());
        // The event also fills the name-and-version text, which becomes the window title.
        EXPECT_EQ(application.strAppNameAndVersion, "Quorvel 1.1.9 - Beta v13 (Linux)");
        EXPECT_EQ(window->windowTitle().toStdString(), application.strAppNameAndVersion);
        if (c.currentAfter) {
            ASSERT_TRUE(application.globalfolderitem);
            EXPECT_EQ(application.globalfolderitem->path(), *c.currentAfter);
        } else {
            EXPECT_FALSE(application.globalfolderitem);
        }
        EXPECT_EQ(window->conversionCycles() - cyclesBefore, c.cycles);
        // Deleting the window makes the next case start without one; the App ends with the loop
        // body.
        delete window;
    }
}

// documentPaths resolves each argument against the current folder and folds "." and ".." by text:
// "./sub/../B.exs" gives <dir>/B.exs although sub never exists.
TEST(AppShell, LaunchArgumentsBecomeOpenDocumentEvents) {
    exstest::TempDir dir;
    const std::string first = dir.write("A.exs", "x");
    dir.write("B.exs", "x");
    app::FileTypes::Initialize();
    app::App application;
    const QString oldCurrent = QDir::currentPath();
    // The current folder is changed only around the call and restored at once, so later tests are
    // unaffected.
    QDir::setCurrent(QString::fromStdString(dir.path()));
    const std::vector<std::string> paths = app::documentPaths({"A.exs", "./sub/../B.exs"});
    QDir::setCurrent(oldCurrent);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], first);
    EXPECT_EQ(paths[1], dir / "B.exs");

    // Each path is one open-document event: the first file becomes current,
    // the second finds an instrument current and is ignored.
    app::dispatchDocuments(paths);
    ASSERT_TRUE(application.globalfolderitem);
    EXPECT_EQ(application.globalfolderitem->path(), first);
    EXPECT_TRUE(ui::Window1::existing()->isVisible());
    delete ui::Window1::existing();

    // Without paths: the new-document event.
    app::App* a = app::app();
    // Cleared so the empty dispatch is shown to leave nothing current rather than keeping A.exs.
    a->globalfolderitem.reset();
    // An empty list becomes the new-document event, which opens the window.
    app::dispatchDocuments({});
    EXPECT_TRUE(ui::Window1::existing() && ui::Window1::existing()->isVisible());
    EXPECT_FALSE(a->globalfolderitem);
    delete ui::Window1::existing();
}

// Entries are compared with the table row by row, so the bar's order must match the table's.
TEST(AppShell, MenuBarEntries) {
    using K = app::MenuBar1::Kind;
    using Row = guitest::MenuRow;
    const auto& rows = guitest::kMenuRows;
    app::MenuBar1* bar = app::MenuBar1::shared();
    EXPECT_EQ(app::MenuBar1::shared(), bar);
    const auto& entries = bar->entries();
    ASSERT_EQ(entries.size(), std::size(rows));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Row& r = rows[i];
        const auto& e = entries[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(e.name, QString::fromUtf8(r.name));
        EXPECT_EQ(e.kind, r.kind);
        // lookup must return this entry's own action, which fails if two entries share a name.
        EXPECT_EQ(bar->lookup(e.name), e.action);  // one entry per name
        EXPECT_EQ(e.parentName, QString::fromUtf8(r.parent));
        EXPECT_EQ(e.shortcutSet, r.shortcut != nullptr);
        if (r.shortcut) {
            EXPECT_EQ(e.shortcutText, QString::fromUtf8(r.shortcut));
        }
        // The main window's opening decides whether "Open Orvaline" shows.
        if (e.name != "SettingsOpenOrvaline") {
            EXPECT_TRUE(e.action->isVisible());
            EXPECT_TRUE(e.action->isEnabled());
        }
        EXPECT_FALSE(e.action->isChecked());
        // A top menu's text is its submenu's title; every other entry is checked as an action
        // inside its parent menu.
        if (r.kind == K::TopMenu) {
            EXPECT_EQ(bar->child(e.name)->title(), QString::fromUtf8(r.text));
        } else {
            EXPECT_EQ(e.action->isSeparator(), r.kind == K::Separator);
            // A separator has no text: the style would draw it beside the line.
            EXPECT_EQ(e.action->text(), QString::fromUtf8(r.kind == K::Separator ? "" : r.text));
            EXPECT_EQ(e.action->shortcut(), r.keys);
            // Each item is the next one of its top menu.
            EXPECT_TRUE(bar->child(e.parentName)->actions().contains(e.action));
        }
    }
    // Nine and seven items, separators included, plus the two top menus make the 18 entries.
    EXPECT_EQ(bar->child(QStringLiteral("FileMenu"))->actions().size(), 9);
    EXPECT_EQ(bar->child(QStringLiteral("SettingsMenu"))->actions().size(), 7);
    // These roles let Qt place Quit and About where the platform expects them.
    EXPECT_EQ(bar->lookup(QStringLiteral("FileQuit"))->menuRole(), QAction::QuitRole);
    EXPECT_EQ(bar->lookup(QStringLiteral("FileAboutQuorvel"))->menuRole(), QAction::AboutRole);
    // An unknown name yields nullptr rather than throwing.
    EXPECT_EQ(bar->lookup(QStringLiteral("NoSuchEntry")), nullptr);
}

// Each open menu shows its separators as bare lines: a grab of the menu has
// nothing but the line and the background in a separator's rectangle.
TEST(AppShell, SeparatorsAreBareLines) {
    app::FileTypes::Initialize();
    app::App application;
    application.Event_NewDocument();
    // Shown, so that the last separator has an item below it.
    app::MenuBar1::shared()->lookup(QStringLiteral("SettingsOpenOrvaline"))->setVisible(true);
    int separators = 0;
    for (QMenu* menu : app::MenuBar1::shared()->topMenus()) {
        SCOPED_TRACE(menu->objectName().toStdString());
        // Each menu is popped up at a fixed point and waited for until exposed, so the grab shows
        // it as drawn.
        menu->popup(QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QImage picture = menu->grab().toImage();
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator()) continue;
            ++separators;
            // Inside the menu's frame, which runs down both sides.
            const QRect r = menu->actionGeometry(a).adjusted(1, 0, -1, 0);
            // The background is the colour of most pixels.
            std::map<QRgb, int> colours;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) ++colours[picture.pixel(x, y)];
            const QRgb background = std::max_element(colours.begin(), colours.end(), [](auto& x, auto& y) {
                                        return x.second < y.second;
                                    })->first;
            int lineRows = 0;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                // For each row, marked counts the non-background pixels, and first and last bound
                // them.
                int marked = 0, first = -1, last = -1;
                for (int x = r.left(); x <= r.right(); ++x) {
                    if (picture.pixel(x, y) == background) continue;
                    ++marked;
                    if (first < 0) first = x;
                    last = x;
                }
                if (marked == 0) continue;
                // A row with anything drawn is part of the line: one run
                // across most of the width, with nothing left of it.
                ++lineRows;
                // The marked pixels must form one unbroken run: a line from x = 10 to 189 gives a
                // span of 180 with 180 marked, while a stray dot at x = 3 makes the span 187 with
                // 181 marked.
                EXPECT_EQ(last - first + 1, marked) << "something beside the line of " << a->objectName().toStdString();
                EXPECT_GT(marked, r.width() / 2) << a->objectName().toStdString();
            }
            // At least one drawn row, so a separator drawn as nothing fails too.
            EXPECT_GE(lineRows, 1);
        }
        // Hidden before the next menu pops up.
        menu->hide();
    }
    // Four separators across both top menus.
    EXPECT_EQ(separators, 4);
    delete ui::Window1::existing();
}

TEST(AppShell, DocumentTypes) {
    app::FileTypes::Initialize();
    // The second call must not add types, so two remain.
    app::FileTypes::Initialize();
    const auto& all = app::FileTypes::all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], app::FileTypes::textfile());
    EXPECT_EQ(all[1], app::FileTypes::exsfiles());
    EXPECT_EQ(all[0]->Name, "text");
    EXPECT_EQ(all[1]->Name, "EXS-Sampler-Files");
    EXPECT_EQ(all[1]->Extensions, "EXS");
    // The dialog filter gives the extension in lower case.
    EXPECT_EQ(app::FileTypes::dialogFilter("EXS-Sampler-Files"), QStringLiteral("EXS-Sampler-Files (*.exs)"));
    struct Case {
        const char* name;
        bool instrument;
    };
    // Matching ignores letter case and surrounding blanks and looks only at the last suffix:
    // ".exs" alone counts, while "Piano.exs.bak" and "exs" without a dot do not.
    const Case cases[] = {{"Piano.exs", true}, {"Piano.EXS", true},  {"Piano.Exs", true},      {" Piano.exs ", true},
                          {".exs", true},      {"Piano.sfz", false}, {"Piano.exs.bak", false}, {"exs", false}};
    for (const Case& c : cases) EXPECT_EQ(app::FileTypes::matches("EXS-Sampler-Files", c.name), c.instrument) << c.name;
    EXPECT_FALSE(app::FileTypes::matches("no such type", "Piano.exs"));
}

// A fault while the main window is built ends the program with a message on
// stderr and exit status 1, instead of a process without a window that
// waits to be killed. This test program runs the program itself, the fault
// injected (gui_main.cpp).
TEST(AppShell, MainWindowThatCannotBeMadeEndsTheProgram) {
    exstest::TempDir dir;
    // Qt expects XDG_RUNTIME_DIR to belong to the user with mode 0700; this private folder
    // provides that.
    const std::string run = dir.mkdir("run");
    ASSERT_EQ(::chmod(run.c_str(), 0700), 0);
    char self[4096];
    // readlink does not end the text with a zero byte, so one byte is kept free and the end is
    // written below.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    const std::string err = dir / "stderr";
    // The child gets only these variables: the offscreen platform needs no display, and HOME
    // points into the temporary folder.
    std::string env[] = {"QT_QPA_PLATFORM=offscreen", "HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + run};
    char* envp[] = {env[0].data(), env[1].data(), env[2].data(), nullptr};
    // The fault argument names the point at which the child's startup fails.
    char faultArgument[] = "--quorvel-with-fault", point[] = "main window controls made";
    char* argv[] = {self, faultArgument, point, nullptr};
    // O_CLOEXEC closes this descriptor at exec; the copy dup2 makes on descriptor 2 lacks the flag
    // and survives as the child's stderr.
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const pid_t child = ::fork();
    // The child sends stderr to the file and runs this same test binary; _exit(127) is reached
    // only if execve fails, and it skips the test framework's exit handlers.
    if (child == 0) {
        ::dup2(fd, 2);
        ::execve(self, argv, envp);
        ::_exit(127);
    }
    ::close(fd);
    ASSERT_GT(child, 0);
    // Far more than it takes: only a program that never ends is caught here.
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polled every 20 ms without blocking; past the deadline the child is killed and reaped, so no
    // zombie remains.
    while (::waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the program did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The child must have ended by itself, not by a signal, and with status 1.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string text = exstest::readFile(err);
    // Both the injected fault's report and the closing message must appear in the child's stderr.
    EXPECT_NE(text.find("fault injected at main window controls made"), std::string::npos) << text;
    EXPECT_NE(text.find("Quorvel: the main window could not be made; the program ends\n"), std::string::npos) << text;
}

}  // namespace
