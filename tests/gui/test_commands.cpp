// The menu commands of the main window: the items found by name, the eleven
// actions bound to them, the one-letter dispatcher against enabled and
// disabled controls, the clipboard command, the about box from the menu and
// the start of the companion application.

#include "menu_table.h"
#include "test_commands_helpers.h"

#include "appshared/MenuBar1.h"
#include "platform/qt/Clipboard.h"
#include "support/ExsWriter.h"
#include "support/Printers.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using MainWindow = cmdtest::MainWindowTest;

// ---- menu item accessors ----------------------------------------------------

// Each accessor with the name of its entry; the entry as designed (its top
// menu, whether a separator, its role) is its row of the menu table.
struct ItemCase {
    const char* name;
    QAction* (ui::Window1::*accessor)() const;
};
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

const ItemCase kItems[] = {
    {"SettingsMenu", &ui::Window1::SettingsMenu},
    {"SettingsOpenOrvaline", &ui::Window1::SettingsOpenOrvaline},
    {"UntitledSeparator2", &ui::Window1::UntitledSeparator2},
    {"SettingsCopysamplestoSFZdirectory", &ui::Window1::SettingsCopysamplestoSFZdirectory},
    {"SettingsQuitafterexport", &ui::Window1::SettingsQuitafterexport},
    {"SettingsIncludeloopinfo", &ui::Window1::SettingsIncludeloopinfo},
    {"SettingsHideconvertedfiles", &ui::Window1::SettingsHideconvertedfiles},
    {"SettingsCopySFZtexttoclipboard", &ui::Window1::SettingsCopySFZtexttoclipboard},
    {"FileMenu", &ui::Window1::FileMenu},
    {"FileAboutQuorvel", &ui::Window1::FileAboutQuorvel},
    {"FileQuit", &ui::Window1::FileQuit},
    {"UntitledSeparator1", &ui::Window1::UntitledSeparator1},
    {"FileExportSFZfile", &ui::Window1::FileExportSFZfile},
    {"UntitledSeparator0", &ui::Window1::UntitledSeparator0},
    {"FileLoadpreviousfile", &ui::Window1::FileLoadpreviousfile},
    {"FileLoadnextfile", &ui::Window1::FileLoadnextfile},
    {"UntitledSeparator", &ui::Window1::UntitledSeparator},
    {"FileOpenEXS24file", &ui::Window1::FileOpenEXS24file},
};

class MenuItemAccessor : public cmdtest::MainWindowTest, public ::testing::WithParamInterface<ItemCase> {};

// Each accessor finds its item in the window's own menu bar, the item itself
// (the shared menu bar's), at every call.
TEST_P(MenuItemAccessor, FindsTheItemOfItsName) {
    const ItemCase& c = GetParam();
    const guitest::MenuRow* row = guitest::menuRow(c.name);
    ASSERT_NE(row, nullptr);
    QAction* item = (window->*c.accessor)();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->objectName(), QString::fromUtf8(c.name));
    EXPECT_EQ(item, app::MenuBar1::shared()->lookup(c.name));
    EXPECT_EQ((window->*c.accessor)(), item);
    EXPECT_EQ(item->isSeparator(), row->kind == app::MenuBar1::Kind::Separator);
    if (*row->parent) {
        EXPECT_EQ(item->menuRole(), row->role);
        EXPECT_TRUE(app::MenuBar1::shared()->child(row->parent)->actions().contains(item));
    } else {
        EXPECT_TRUE(window->menuBar()->actions().contains(item));
    }
}

INSTANTIATE_TEST_SUITE_P(Items, MenuItemAccessor, ::testing::ValuesIn(kItems),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MainWindow, HidingTheFoundItemHidesTheEntry) {
    QAction* item = window->SettingsOpenOrvaline();
    const bool wasVisible = item->isVisible();
    item->setVisible(false);
    EXPECT_FALSE(window->SettingsOpenOrvaline()->isVisible());
    EXPECT_FALSE(app::MenuBar1::shared()->lookup("SettingsOpenOrvaline")->isVisible());
    item->setVisible(wasVisible);
}

// ---- the letter commands ----------------------------------------------------

struct LetterCase {
    const char* letter;
    const char* item;  // the menu item whose action passes the letter
    QAbstractButton* (*control)(ui::Window1&);
    bool checkBox;
};
void PrintTo(const LetterCase& c, std::ostream* os) { *os << c.letter; }

#define CONTROL(Name) [](ui::Window1& w) -> QAbstractButton* { return w.Name(); }
const LetterCase kLetters[] = {
    {"q", "SettingsQuitafterexport", CONTROL(btn_AutoQuit), true},
    {"h", "SettingsHideconvertedfiles", CONTROL(btnIgnoreConvertedFiles), true},
    {"o", "FileOpenEXS24file", CONTROL(LoadButton), false},
    {"p", "FileLoadpreviousfile", CONTROL(btn_Prev), false},
    {"n", "FileLoadnextfile", CONTROL(btn_Next), false},
    {"c", "SettingsCopysamplestoSFZdirectory", CONTROL(chkBoxCopySFZSamples), true},
    {"i", "SettingsIncludeloopinfo", CONTROL(CheckBoxLoopInfos), true},
    {"e", "FileExportSFZfile", CONTROL(btn_Export), false},
};
#undef CONTROL

class LetterCommand : public cmdtest::MainWindowTest, public ::testing::WithParamInterface<LetterCase> {
protected:
    cmdtest::ModalHand hand;  // answers the open dialog of "o"
};

// Choosing the item runs its action, which clicks the control: a button is
// pushed, a check box toggled, and the action bound to the control's click
// runs as after the user's click.
TEST_P(LetterCommand, MenuItemClicksItsEnabledControl) {
    const LetterCase& c = GetParam();
    QAbstractButton* control = c.control(*window);
    control->setEnabled(true);
    const bool before = control->isChecked();
    QSignalSpy clicks(control, &QAbstractButton::clicked);
    app::MenuBar1::shared()->lookup(c.item)->trigger();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(control->isChecked(), c.checkBox ? !before : false);
}

TEST_P(LetterCommand, DisabledControlMakesTheCommandDoNothing) {
    const LetterCase& c = GetParam();
    QAbstractButton* control = c.control(*window);
    control->setEnabled(false);
    control->setChecked(c.checkBox);
    QSignalSpy clicks(control, &QAbstractButton::clicked);
    app::MenuBar1::shared()->lookup(c.item)->trigger();
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(control->isChecked(), c.checkBox);
    EXPECT_TRUE(hand.seen.empty());
}

TEST_P(LetterCommand, UpperCaseLetterActsAsLowerCase) {
    const LetterCase& c = GetParam();
    QAbstractButton* control = c.control(*window);
    control->setEnabled(true);
    QSignalSpy clicks(control, &QAbstractButton::clicked);
    window->BehandleTastaturEingaben(QString::fromLatin1(c.letter).toUpper());
    window->BehandleTastaturEingaben(QString::fromLatin1(c.letter));
    EXPECT_EQ(clicks.count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Letters, LetterCommand, ::testing::ValuesIn(kLetters),
                         [](const auto& testInfo) { return std::string(testInfo.param.letter); });

TEST_F(MainWindow, OtherTextsDoNothing) {
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    std::vector<bool> ticks;
    for (const LetterCase& c : kLetters) {
        QAbstractButton* control = c.control(*window);
        control->setEnabled(true);
        spies.push_back(std::make_unique<QSignalSpy>(control, &QAbstractButton::clicked));
        ticks.push_back(control->isChecked());
    }
    for (const char* text : {"", "x", "ee", " e", "q ", "qq", "E\n", "\xC3\xA9"})
        window->BehandleTastaturEingaben(QString::fromUtf8(text));
    for (std::size_t i = 0; i < spies.size(); ++i) {
        EXPECT_EQ(spies[i]->count(), 0) << kLetters[i].letter;
        EXPECT_EQ(kLetters[i].control(*window)->isChecked(), ticks[i]) << kLetters[i].letter;
    }
}

// "q" has no action of its own: twice from the design state leaves the box
// as it was.
TEST_F(MainWindow, QuitAfterExportTwiceLeavesTheBoxAsItWas) {
    EXPECT_FALSE(window->btn_AutoQuit()->isChecked());
    app::MenuBar1::shared()->lookup("SettingsQuitafterexport")->trigger();
    EXPECT_TRUE(window->btn_AutoQuit()->isChecked());
    app::MenuBar1::shared()->lookup("SettingsQuitafterexport")->trigger();
    EXPECT_FALSE(window->btn_AutoQuit()->isChecked());
}

// ---- the clipboard command --------------------------------------------------

struct ClipboardCase {
    const char* what;
    bool tickedBefore;
    const char* preview;
    const char* clipboardAfter;
};
void PrintTo(const ClipboardCase& c, std::ostream* os) { *os << c.what; }

class ClipboardCommand : public cmdtest::MainWindowTest, public ::testing::WithParamInterface<ClipboardCase> {};

// Ticking copies what the preview shows now; unticking leaves the clipboard.
TEST_P(ClipboardCommand, SwitchesTheBoxAndCopiesOnlyWhenTicking) {
    const ClipboardCase& c = GetParam();
    window->CheckBoxCopySFZToClipboard()->setChecked(c.tickedBefore);
    window->EditField2()->setPlainText(QString::fromUtf8(c.preview));
    window->textfilestring = "// not the preview\n";
    platform::qt::setClipboardText(QStringLiteral("held before"));
    app::MenuBar1::shared()->lookup("SettingsCopySFZtexttoclipboard")->trigger();
    EXPECT_EQ(window->CheckBoxCopySFZToClipboard()->isChecked(), !c.tickedBefore);
    EXPECT_EQ(platform::qt::clipboardText(), QString::fromUtf8(c.clipboardAfter));
    EXPECT_EQ(window->EditField2()->toPlainText(), QString::fromUtf8(c.preview));
}

INSTANTIATE_TEST_SUITE_P(States, ClipboardCommand,
                         ::testing::Values(ClipboardCase{"TickedIsUnticked", true, "// Piano\n<region>", "held before"},
                                           ClipboardCase{"UntickedIsTickedAndCopies", false,
                                                         "// Piano\n<region> sample=Flügel.wav",
                                                         "// Piano\n<region> sample=Flügel.wav"},
                                           ClipboardCase{"EmptyPreviewGivesEmptyText", false, "", ""}),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

TEST_F(MainWindow, ClipboardCommandFromLaunchUnticksThenCopies) {
    window->EditField2()->setPlainText("// SFZ");
    platform::qt::setClipboardText("before");
    EXPECT_TRUE(window->CheckBoxCopySFZToClipboard()->isChecked());  // the design's tick
    app::MenuBar1::shared()->lookup("SettingsCopySFZtexttoclipboard")->trigger();
    EXPECT_EQ(platform::qt::clipboardText(), QStringLiteral("before"));
    app::MenuBar1::shared()->lookup("SettingsCopySFZtexttoclipboard")->trigger();
    EXPECT_EQ(platform::qt::clipboardText(), QStringLiteral("// SFZ"));
}

// ---- the about box from the menu --------------------------------------------

class AboutCommand : public cmdtest::MainWindowTest {
protected:
    cmdtest::ModalHand hand;
};

// The action returns only once the box has closed.
TEST_F(AboutCommand, OpensModallyWithNameAndVersionAndClosesOnItsButton) {
    app::MenuBar1::shared()->lookup("FileAboutQuorvel")->trigger();
    ASSERT_EQ(hand.seen.size(), 1u);
    EXPECT_EQ(hand.seen[0].kind, QStringLiteral("about box"));
    EXPECT_TRUE(hand.seen[0].modal);
    EXPECT_FALSE(application->strAppNameAndVersion.empty());
    EXPECT_EQ(hand.seen[0].text, QString::fromStdString(application->strAppNameAndVersion));
    EXPECT_EQ(wndwAboutBox::openInstance(), nullptr);
}

TEST_F(AboutCommand, ClosesOnAKeyAndOpensAgain) {
    hand.aboutBox = [](wndwAboutBox* b) { QTest::keyClick(b->PushButton1(), Qt::Key_X); };
    app::MenuBar1::shared()->lookup("FileAboutQuorvel")->trigger();
    hand.aboutBox = [](wndwAboutBox* b) { QTest::keyClick(b, Qt::Key_Escape); };
    app::MenuBar1::shared()->lookup("FileAboutQuorvel")->trigger();
    ASSERT_EQ(hand.seen.size(), 2u);
    EXPECT_EQ(hand.seen[1].text, QString::fromStdString(application->strAppNameAndVersion));
    EXPECT_EQ(wndwAboutBox::openInstance(), nullptr);
}

// ---- the companion application ----------------------------------------------

// A companion found through a desktop entry in a temporary XDG data folder:
// a small script that writes its arguments, each ended by a zero byte, into
// a file beside it.
class CompanionLaunch : public cmdtest::MainWindowTest {
protected:
    void SetUp() override {
        env.emplace(exstest::ScopedEnv::Values{{"XDG_DATA_HOME", dir / "share"}, {"XDG_DATA_DIRS", dir / "none"}});
        program = dir.write("bin/orvaline stub",
                            "#!/bin/sh\n"
                            "out=\"$(dirname \"$0\")/args\"\n"
                            "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.part\"\n"
                            "mv \"$out.part\" \"$out\"\n");
        ::chmod(program.c_str(), 0755);
        dir.write(std::string("share/applications/") + ui::kCompanionBundleID + ".desktop",
                  "[Desktop Entry]\nType=Application\nName=Orvaline\nExec=\"" + program + "\" %f\n");
        cmdtest::MainWindowTest::SetUp();
    }
    void TearDown() override {
        cmdtest::MainWindowTest::TearDown();
        env.reset();
    }

    // The arguments the companion was started with; none when it was not
    // started within 30 seconds.
    std::optional<std::vector<std::string>> recordedArguments() {
        const std::string record = dir / "bin/args";
        if (!QTest::qWaitFor([&] { return fs::exists(record); }, 30000)) return std::nullopt;
        std::vector<std::string> args;
        std::string bytes = exstest::readFile(record);
        for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(bytes.substr(start, end - start));
        return args;
    }

    exstest::TempDir dir;
    std::string program;
    std::optional<exstest::ScopedEnv> env;  // the XDG folders of the companion
};

// A file name full of what a shell would act on reaches the companion as
// one unchanged argument, and nothing else runs.
TEST_F(CompanionLaunch, HostileFileNameArrivesAsOneArgument) {
    const std::string name = "Grand \"Piano\" it's $HOME; touch PWNED; $(touch PWNED2) `touch PWNED3` \\ & | *.exs";
    const std::string instrument = dir.write("instruments/" + name, "instrument bytes");
    application->globalfolderitem = platform::FileItem::fromPath(instrument);
    EXPECT_TRUE(window->SettingsOpenOrvaline()->isVisible());
    app::MenuBar1::shared()->lookup("SettingsOpenOrvaline")->trigger();
    const auto args = recordedArguments();
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, std::vector<std::string>{instrument});
    for (const char* canary : {"PWNED", "PWNED2", "PWNED3"}) {
        EXPECT_FALSE(fs::exists(fs::current_path() / canary)) << canary;
        EXPECT_FALSE(fs::exists(dir / (std::string("instruments/") + canary))) << canary;
    }
}

TEST_F(CompanionLaunch, NoCurrentInstrumentStartsItWithoutArguments) {
    ASSERT_FALSE(application->globalfolderitem.has_value());
    app::MenuBar1::shared()->lookup("SettingsOpenOrvaline")->trigger();
    const auto args = recordedArguments();
    ASSERT_TRUE(args.has_value());
    EXPECT_TRUE(args->empty());
}

// While the busy state holds, the commands of the controls it disables do
// nothing; "h" and "c" (while the box is enabled) still toggle.
TEST_F(MainWindow, BusyStateHoldsOffItsFourCommands) {
    window->chkBoxCopySFZSamples()->setEnabled(true);
    window->EingabeMoeglich(false);
    ASSERT_FALSE(window->chkBoxCopySFZSamples()->isVisible());
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const LetterCase& c : kLetters)
        spies.push_back(std::make_unique<QSignalSpy>(c.control(*window), &QAbstractButton::clicked));
    for (const char* letter : {"o", "e", "i", "q", "h", "c"}) window->BehandleTastaturEingaben(letter);
    for (std::size_t i = 0; i < spies.size(); ++i) {
        const std::string letter = kLetters[i].letter;
        const int expected = letter == "h" || letter == "c" ? 1 : 0;
        EXPECT_EQ(spies[i]->count(), expected) << letter;
    }
    window->EingabeMoeglich(true);
}

// A check box toggled by its letter runs its action: "i" and "c" run the
// conversion cycle, "h" refills the list without one.
TEST_F(MainWindow, ToggledCheckBoxesRunTheirActions) {
    window->chkBoxCopySFZSamples()->setEnabled(true);
    struct Case {
        const char* letter;
        int cycles;
    };
    for (const Case& c : {Case{"i", 1}, Case{"c", 1}, Case{"h", 0}, Case{"q", 0}}) {
        const int before = window->conversionCycles();
        window->BehandleTastaturEingaben(c.letter);
        EXPECT_EQ(window->conversionCycles() - before, c.cycles) << c.letter;
    }
}

}  // namespace
