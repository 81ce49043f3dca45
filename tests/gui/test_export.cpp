// The export from the main window: what the window adds to the engine's
// export (tests/engine/test_export.cpp): the busy state around the copy, the
// messages, and the quit after an export in which everything arrived. Each
// test sets what a conversion leaves behind (the SFZ text, the copy list, the
// current instrument) and pushes "Export SFZ".

#include "test_commands_helpers.h"

#include "platform/FaultPoint.h"
#include "platform/TempName.h"
#include "platform/TextOutput.h"

#include "support/ByPath.h"
#include "support/ExsWriter.h"
#include "support/FileMode.h"
#include "support/FileSizeLimit.h"
#include "support/Polyphone.h"
#include "support/Printers.h"
#include "support/TempDir.h"
#include "support/WavWriter.h"
#include "ui/Modal.h"
#include "ui/dialogs/dlgModalWait.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using exstest::readFile;
using exstest::treeOf;

const std::string kSfz = "// Piano\n\n<group>\n<region> sample=C3.wav key=60\n";

class Export : public cmdtest::MainWindowTest {
protected:
    // Makes `name` the current instrument (in the temporary folder) with the
    // given SFZ text and copy list, and the two options as given.
    void prepare(const std::string& name, const std::string& text, std::vector<std::string> copyList = {},
                 bool copySamples = false, bool quit = false) {
        instrument = dir.write(name, "instrument bytes");
        application->globalfolderitem = platform::FileItem::fromPath(instrument);
        window->instrumentFolder =
            exstest::identityOf(application->globalfolderitem->parent()->path());  // as converted
        window->instrumentRights = exstest::rightsOf(instrument);
        window->textfilestring = text;
        window->ListeMitSamples = std::move(copyList);
        window->chkBoxCopySFZSamples()->setChecked(copySamples);  // the tick alone decides
        window->btn_AutoQuit()->setChecked(quit);
    }
    // The button's click, as the user's: runs the export before it returns.
    void pushExport() { window->btn_Export()->click(); }

    exstest::TempDir dir;
    std::string instrument;
    cmdtest::ModalHand hand;
};

// ---- what the window adds to the engine's export ----------------------------

// A text of 20 characters or fewer exports nothing: no file, no copy, no
// message, no quit; the window is left idle.
TEST_F(Export, ShortTextOnlyLeavesTheBusyState) {
    prepare("Piano.exs", std::string(20, 'x'), {dir.write("samples/C3.wav", "pcm")}, true, true);
    pushExport();
    EXPECT_EQ(treeOf(dir.path()), (std::vector<std::string>{"Piano.exs", "samples/", "samples/C3.wav"}));
    EXPECT_FALSE(cmdtest::quitRequested());
    EXPECT_TRUE(hand.seen.empty());
    EXPECT_TRUE(window->btn_Export()->isEnabled());
}

// A write that fails half way (here: the file size limit) leaves the previous
// SFZ file whole; the user is told, nothing is copied and the application
// does not quit.
TEST_F(Export, FailedWriteKeepsPreviousFileAndIsReported) {
    const std::string previous = "// previous export\n<region> sample=a.wav";
    dir.write("Piano.sfz", previous);
    prepare("Piano.exs", std::string(100000, 'x'), {dir.write("samples/C3.wav", "pcm")}, true, true);

    {
        exstest::FileSizeLimit limit(4096);
        pushExport();
    }

    EXPECT_EQ(readFile(dir / "Piano.sfz"), previous);
    EXPECT_FALSE(fs::exists(dir / "Piano Samples"));
    ASSERT_EQ(hand.messages().size(), 1u);
    EXPECT_EQ(hand.messages()[0], QStringLiteral("The SFZ file \"Piano.sfz\" could not be written: File too large."));
    EXPECT_FALSE(cmdtest::quitRequested());
    EXPECT_TRUE(window->btn_Export()->isEnabled());
}

// An instrument whose folder is no longer the one the conversion read it
// through (here: nothing of that folder recorded, as after no conversion,
// and another folder's) is not exported: the user is told to convert again.
TEST_F(Export, ReplacedFolderIsRefusedWithAMessage) {
    prepare("Piano.exs", kSfz, {dir.write("samples/C3.wav", "pcm")}, true, true);
    for (const platform::BirthIdentity& recorded : {platform::BirthIdentity{}, exstest::identityOf(dir / "samples")}) {
        window->instrumentFolder = recorded;
        pushExport();
    }
    EXPECT_FALSE(fs::exists(dir / "Piano.sfz"));
    EXPECT_FALSE(fs::exists(dir / "Piano Samples"));
    const QString message = QString::fromStdString(
        "The SFZ file was not written: the folder \"" + dir.path() +
        "\" is no longer the one the instrument was converted from. Convert it again (refresh).");
    EXPECT_EQ(hand.messages(), (std::vector<QString>{message, message}));
    EXPECT_FALSE(cmdtest::quitRequested());
    EXPECT_TRUE(window->btn_Export()->isEnabled());
}

// A fault of ours in the export after the SFZ file was written (here a
// std::logic_error where the sample copy writes) is logged as an internal
// error; the rest is skipped as after any failure: no message, no quit. The
// busy state that the copy entered is left.
void faultInTheCopy(const char* point) {
    if (std::string(point) == "copy chunk") throw std::logic_error("copy fault");
}

TEST_F(Export, FaultOfOursIsLoggedAndSkipsTheQuit) {
    prepare("Piano.exs", kSfz, {dir.write("samples/C3.wav", "pcm")}, true, true);
    std::vector<QString> critical;
    {
        const guitest::CriticalLog log;
        platform::faultHook = faultInTheCopy;
        pushExport();
        platform::faultHook = nullptr;
        critical = log.lines();
    }
    EXPECT_EQ(hand.messages(), std::vector<QString>{});  // what went wrong, before the files
    EXPECT_EQ(readFile(dir / "Piano.sfz"), kSfz);
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0],
              QString::fromStdString("Export of " + instrument + " ended by an internal error: copy fault"));
    EXPECT_TRUE(hand.seen.empty());
    EXPECT_FALSE(cmdtest::quitRequested());
    EXPECT_EQ(dlgModalWait::openInstance(), nullptr);
    EXPECT_TRUE(window->btn_Export()->isEnabled() && window->LoadButton()->isEnabled() &&
                window->btn_AutoQuit()->isEnabled() && window->chkBoxCopySFZSamples()->isVisible());
}

// ---- the sample copy --------------------------------------------------------

TEST_F(Export, CompleteCopyIsFollowedByTheQuit) {
    const std::string c3 = dir.write("samples/C3.wav", "pcm C3");
    const std::string e3 = dir.write("samples/E3.wav", "pcm E3");
    prepare("Piano.exs", kSfz, {c3, e3, c3, c3}, true, true);
    pushExport();
    EXPECT_EQ(hand.messages(), std::vector<QString>{});  // what went wrong, before the files
    EXPECT_EQ(treeOf(dir / "Piano Samples"), (std::vector<std::string>{"C3.wav", "E3.wav"}));
    EXPECT_EQ(readFile(dir / "Piano Samples/E3.wav"), "pcm E3");
    EXPECT_TRUE(hand.seen.empty());
    EXPECT_TRUE(cmdtest::quitRequested());
}

TEST_F(Export, EmptyListCreatesNoFolderAndQuits) {
    prepare("Piano.exs", kSfz, {}, true, true);
    pushExport();
    EXPECT_EQ(hand.messages(), std::vector<QString>{});  // what went wrong, before the files
    EXPECT_EQ(treeOf(dir.path()), (std::vector<std::string>{"Piano.exs", "Piano.sfz"}));
    EXPECT_TRUE(cmdtest::quitRequested());
}

TEST_F(Export, UntickedCopyOptionCopiesNothing) {
    prepare("Piano.exs", kSfz, {dir.write("samples/C3.wav", "pcm")}, false, true);
    pushExport();
    EXPECT_EQ(hand.messages(), std::vector<QString>{});  // what went wrong, before the files
    EXPECT_FALSE(fs::exists(dir / "Piano Samples"));
    EXPECT_TRUE(cmdtest::quitRequested());
}

struct FailureCase {
    const char* what;
    // Given the temporary folder: the copy list; what is set up beside it.
    std::function<std::vector<std::string>(const exstest::TempDir&)> list;
    std::function<std::string(const exstest::TempDir&)> message;
    std::vector<std::string> copied;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class ExportFailures : public Export, public ::testing::WithParamInterface<FailureCase> {};

// Files that cannot be copied are counted and told in one message after the
// export, with the first failure and the system's reason; the others are
// copied, the SFZ file is written, and "Quit after export..." does not quit.
TEST_P(ExportFailures, AreToldOnceAndKeepTheApplicationRunning) {
    prepare("Piano.exs", kSfz, GetParam().list(dir), true, true);
    pushExport();
    EXPECT_EQ(readFile(dir / "Piano.sfz"), kSfz);
    EXPECT_EQ(treeOf(dir / "Piano Samples"), GetParam().copied);
    ASSERT_EQ(hand.messages().size(), 1u);
    EXPECT_EQ(hand.messages()[0].toStdString(), GetParam().message(dir));
    EXPECT_TRUE(hand.seen[0].modal);
    EXPECT_FALSE(cmdtest::quitRequested());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFailures,
    ::testing::Values(
        // A missing file listed twice is one file.
        FailureCase{"MissingSamples",
                    [](const exstest::TempDir& d) {
                        return std::vector<std::string>{d / "samples/gone.wav", d.write("samples/C3.wav", "pcm"),
                                                        d / "samples/also gone.wav", d / "samples/gone.wav"};
                    },
                    [](const exstest::TempDir& d) {
                        return "2 sample files could not be copied into the folder \"Piano Samples\" (the first: \"" +
                               d / "samples/gone.wav" + "\": No such file or directory). The SFZ file was written.";
                    },
                    {"C3.wav"}},
        // A folder entry whose copy cannot be made counts the files inside it.
        FailureCase{"FolderEntryCountsItsFiles",
                    [](const exstest::TempDir& d) {
                        d.write("Strings/A4.wav", "a");
                        d.write("Strings/B4.wav", "b");
                        d.write("Strings/soft/A4.wav", "s");
                        d.write("Piano Samples/Strings", "a file where the folder must go");
                        return std::vector<std::string>{d / "Strings", d.write("samples/C3.wav", "pcm")};
                    },
                    [](const exstest::TempDir& d) {
                        return "3 sample files could not be copied into the folder \"Piano Samples\" (the first: \"" +
                               d / "Strings" + "\": Not a directory). The SFZ file was written.";
                    },
                    {"C3.wav", "Strings"}},
        FailureCase{"EntryThatIsNoPath",
                    [](const exstest::TempDir& d) {
                        return std::vector<std::string>{"samples/C3.wav", d.write("samples/E3.wav", "pcm")};
                    },
                    [](const exstest::TempDir&) {
                        return std::string(
                            "1 sample file could not be copied into the folder \"Piano Samples\" "
                            "(the first: \"samples/C3.wav\": No such file or directory). The SFZ "
                            "file was written.");
                    },
                    {"E3.wav"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

// Names in messages are plain text: markup in a file name shows as it is.
TEST_F(Export, MessageShowsNamesAsPlainText) {
    prepare("<b>x <a href=\"y\">z.exs", kSfz, {dir / "gone.wav"}, true);
    std::vector<std::pair<QString, Qt::TextFormat>> boxes;
    const ui::ModalAnswerer previous = ui::setModalAnswerer([&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) boxes.emplace_back(box->text(), box->textFormat());
        return int(QMessageBox::Ok);
    });
    pushExport();
    ui::setModalAnswerer(previous);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(
        boxes[0].first.startsWith("1 sample file could not be copied into the folder \"<b>x <a href=\"y\">z Samples\""))
        << boxes[0].first.toStdString();
    EXPECT_EQ(boxes[0].second, Qt::PlainText);
}

// A link or a sample folder that another user planted in a shared folder is
// refused with one message naming it; nothing is written there and the application does not
// quit.
TEST_F(Export, PlantedLinksAreRefusedWithAMessage) {
    const struct passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "planting another user's links needs root and a user nobody";
    const std::string shared = dir.mkdir("shared");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string victim = dir.write("victim/file.txt", "keep me");
    const auto plant = [&](const std::string& target, const std::string& at) {
        fs::create_symlink(target, at);
        ASSERT_EQ(::lchown(at.c_str(), nobody->pw_uid, static_cast<gid_t>(-1)), 0);
    };
    plant(victim, shared + "/Piano.sfz");
    prepare("shared/Piano.exs", kSfz, {dir.write("samples/C3.wav", "pcm")}, true, true);
    pushExport();
    EXPECT_EQ(readFile(victim), "keep me");
    EXPECT_FALSE(cmdtest::quitRequested());

    fs::remove(shared + "/Piano.sfz");
    plant(dir / "victim", shared + "/Piano Samples");
    pushExport();
    EXPECT_EQ(readFile(shared + "/Piano.sfz"), kSfz);
    EXPECT_EQ(treeOf(dir / "victim"), std::vector<std::string>{"file.txt"});
    EXPECT_FALSE(cmdtest::quitRequested());

    // A folder of another user in its place is refused as well.
    fs::remove(shared + "/Piano Samples");
    fs::create_directory(shared + "/Piano Samples");
    ASSERT_EQ(::chown((shared + "/Piano Samples").c_str(), nobody->pw_uid, static_cast<gid_t>(-1)), 0);
    pushExport();
    EXPECT_TRUE(treeOf(shared + "/Piano Samples").empty());

    ASSERT_EQ(hand.messages().size(), 3u);
    EXPECT_EQ(hand.messages()[0],
              QStringLiteral("The SFZ file \"Piano.sfz\" was not written: it is a link that belongs to another user."));
    EXPECT_EQ(
        hand.messages()[1],
        QStringLiteral("No samples were copied: the folder \"Piano Samples\" is a link that belongs to another user. "
                       "The SFZ file was written."));
    EXPECT_EQ(hand.messages()[2],
              QStringLiteral("No samples were copied: the folder \"Piano Samples\" is a folder that another user "
                             "placed in a folder that everyone may write to. The SFZ file was written."));
}

// The copy works on the list and the folder as they were when the export
// started: what runs during its pending-event passes changes neither.
TEST_F(Export, CopyUsesListAndFolderFixedAtTheStart) {
    const std::string c3 = dir.write("samples/C3.wav", "pcm C3");
    const std::string e3 = dir.write("samples/E3.wav", "pcm E3");
    const std::string other = dir.write("elsewhere/Organ.exs", "instrument bytes");
    prepare("Piano.exs", kSfz, {c3, e3}, true);
    bool changed = false;
    QTimer::singleShot(0, window, [&] {
        window->ListeMitSamples = {dir.write("samples/X.wav", "x")};
        application->globalfolderitem = platform::FileItem::fromPath(other);
        changed = true;
    });
    pushExport();
    EXPECT_EQ(hand.messages(), std::vector<QString>{});  // what went wrong, before the files
    ASSERT_TRUE(changed);
    EXPECT_EQ(treeOf(dir / "Piano Samples"), (std::vector<std::string>{"C3.wav", "E3.wav"}));
    EXPECT_FALSE(fs::exists(dir / "elsewhere/Organ Samples"));
}

// The copy runs inside the busy state: the wait window is up and the
// controls that start work are disabled; afterwards all is back.
TEST_F(Export, CopyRunsInsideTheBusyState) {
    prepare("Piano.exs", kSfz, {dir.write("samples/C3.wav", "pcm")}, true);
    bool waitShown = false, exportEnabled = true, loadEnabled = true, loopEnabled = true, quitEnabled = true,
         copyVisible = true;
    QTimer::singleShot(0, window, [&] {
        waitShown = dlgModalWait::openInstance() && dlgModalWait::openInstance()->isVisible();
        exportEnabled = window->btn_Export()->isEnabled();
        loadEnabled = window->LoadButton()->isEnabled();
        loopEnabled = window->CheckBoxLoopInfos()->isEnabled();
        quitEnabled = window->btn_AutoQuit()->isEnabled();
        copyVisible = window->chkBoxCopySFZSamples()->isVisible();
    });
    pushExport();
    EXPECT_EQ(hand.messages(), std::vector<QString>{});  // what went wrong, before the files
    EXPECT_TRUE(waitShown);
    EXPECT_FALSE(exportEnabled || loadEnabled || loopEnabled || quitEnabled || copyVisible);
    EXPECT_EQ(dlgModalWait::openInstance(), nullptr);
    EXPECT_TRUE(window->btn_Export()->isEnabled() && window->LoadButton()->isEnabled() &&
                window->CheckBoxLoopInfos()->isEnabled() && window->btn_AutoQuit()->isEnabled() &&
                window->chkBoxCopySFZSamples()->isVisible());
}

// Inside a folder copy the window keeps making its pending-event passes (a
// timer goes on ticking while the folder's files are copied, one every 20
// ms here), and a close that comes there waits for the copy's end.
void slowCopy(const char* point) {
    if (std::string(point) == "copy chunk") ::usleep(20000);
}

TEST_F(Export, PassesRunInsideAFolderCopy) {
    for (int i = 0; i < 10; ++i) dir.write("Strings/take" + std::to_string(i) + ".wav", "pcm");
    prepare("Piano.exs", kSfz, {dir / "Strings"}, true);
    QTimer ticker;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 5) window->close();
    });
    QObject scope;
    int ticksInCopy = 0;
    QTimer::singleShot(0, &scope, [&] {
        ticker.start(1);
        platform::faultHook = slowCopy;
        pushExport();
        platform::faultHook = nullptr;
        ticker.stop();
        ticksInCopy = ticks;
    });
    EXPECT_EQ(guitest::execUntilQuit(20000), 0);
    EXPECT_EQ(hand.messages(), std::vector<QString>{});  // what went wrong, before the files
    EXPECT_GE(ticksInCopy, 5);
    EXPECT_EQ(treeOf(dir / "Piano Samples/Strings").size(), 10u);
}

// A conversion asked for while the copy runs waits for the export's end.
TEST_F(Export, ConversionWaitsForTheCopy) {
    prepare("Piano.exs", kSfz, {dir.write("samples/C3.wav", "pcm")}, true);
    const int before = window->conversionCycles();
    int duringCopy = -1;
    QTimer::singleShot(0, window, [&] {
        window->ConversionCycle();
        duringCopy = window->conversionCycles();
    });
    pushExport();
    EXPECT_EQ(hand.messages(), std::vector<QString>{});  // what went wrong, before the files
    EXPECT_EQ(duringCopy, before);
    EXPECT_EQ(window->conversionCycles(), before + 1);
    EXPECT_EQ(treeOf(dir / "Piano Samples"), std::vector<std::string>{"C3.wav"});
}

// A close of the window while the copy runs waits for the copy's end:
// every sample arrives, then the application quits.
TEST_F(Export, CloseDuringTheCopyQuitsAfterIt) {
    prepare("Piano.exs", kSfz, {dir.write("samples/C3.wav", "pcm"), dir.write("samples/E3.wav", "pcm")}, true);
    QObject scope;
    bool closedInCopy = false;
    QTimer::singleShot(0, &scope, [&] {
        QTimer::singleShot(0, &scope, [&] {
            closedInCopy = dlgModalWait::openInstance() != nullptr;
            window->close();
        });
        pushExport();
    });
    EXPECT_EQ(guitest::execUntilQuit(20000), 0);
    EXPECT_EQ(hand.messages(), std::vector<QString>{});  // what went wrong, before the files
    EXPECT_TRUE(closedInCopy);
    EXPECT_EQ(readFile(dir / "Piano.sfz"), kSfz);
    EXPECT_EQ(treeOf(dir / "Piano Samples"), (std::vector<std::string>{"C3.wav", "E3.wav"}));
}

// From an instrument on disk to the exported files: the conversion fills
// the SFZ text and the copy list, the export writes and copies them.
TEST_F(Export, ConvertedInstrumentIsExportedWithItsSamples) {
    dir.write("Inst/s0.wav", "pcm 0");
    dir.write("Inst/s1.wav", "pcm 1");
    exstest::ExsBuilder b;
    b.sample({.name = "s0.wav", .path = "/Nowhere"}).sample({.name = "s1.wav", .path = "/Nowhere"});
    b.zone({.name = "Fl\xC3\xBCgel", .sample = 0}).zone({.sample = 1}).zone({.sample = 0});
    instrument = dir.write("Inst/Grand.exs", b.build());
    ASSERT_EQ(::chmod(instrument.c_str(), 0644), 0);
    application->globalfolderitem = platform::FileItem::fromPath(instrument);
    window->RadioButton1()->click();  // samples beside the SFZ file: the copy can be chosen
    ASSERT_TRUE(window->chkBoxCopySFZSamples()->isEnabled());
    ASSERT_EQ(window->ListeMitSamples.size(), 3u);
    window->chkBoxCopySFZSamples()->setChecked(true);
    window->btn_AutoQuit()->setChecked(true);
    const std::string text = window->textfilestring;
    ASSERT_NE(text.find("<region>"), std::string::npos);

    const mode_t umaskBefore = ::umask(022);
    pushExport();
    ::umask(umaskBefore);
    EXPECT_EQ(hand.messages(), std::vector<QString>{});  // what went wrong, before the files
    EXPECT_EQ(readFile(dir / "Inst/Grand.sfz"), text);
    // Who may read the instrument came with the conversion: an open one
    // gives an open SFZ file.
    struct stat st;
    ASSERT_EQ(::stat((dir / "Inst/Grand.sfz").c_str(), &st), 0);
    EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0644));
    EXPECT_EQ(treeOf(dir / "Inst/Grand Samples"), (std::vector<std::string>{"s0.wav", "s1.wav"}));
    EXPECT_EQ(readFile(dir / "Inst/Grand Samples/s1.wav"), "pcm 1");
    EXPECT_TRUE(hand.seen.empty());
    EXPECT_TRUE(cmdtest::quitRequested());
}

// The copy option ticked in "...no path offset", then the next instrument,
// one of whose two samples is missing: that run takes the tick away, and one
// more cycle writes the text again without the sample folder, which the
// export does not make. The exported file finds the sample beside it, as a
// player reads it.
TEST_F(Export, ClearedCopyTickLeavesNoSampleFolderInTheExportedText) {
    const std::string polyphone = exstest::findProgram("polyphone");
    ASSERT_FALSE(polyphone.empty()) << "polyphone is not installed (scripts/install-deps.sh --tests installs it)";
    dir.write("a.wav", exstest::wav(261.6, 4410, 22050));
    dir.write("b1.wav", exstest::wav(329.6, 4410, 22050));
    exstest::ExsBuilder first;
    first.sample({.name = "a.wav", .path = "/Nowhere"}).zone({.rootKey = 60, .sample = 0});
    instrument = dir.write("Alpha.exs", first.build());
    exstest::ExsBuilder next;
    next.sample({.name = "b1.wav", .path = "/Nowhere"}).sample({.name = "b2.wav", .path = "/Nowhere"});
    next.zone({.rootKey = 60, .keyLow = 0, .keyHigh = 63, .sample = 0});
    next.zone({.rootKey = 72, .keyLow = 64, .keyHigh = 127, .sample = 1});
    dir.write("Beta.exs", next.build());

    application->globalfolderitem = platform::FileItem::fromPath(instrument);
    window->RadioButton1()->click();
    window->chkBoxCopySFZSamples()->click();
    ASSERT_TRUE(window->chkBoxCopySFZSamples()->isChecked());
    ASSERT_NE(window->textfilestring.find("default_path=Alpha Samples/"), std::string::npos);
    const int cycles = window->conversionCycles();
    window->btn_Next()->click();
    ASSERT_EQ(application->globalfolderitem->name(), "Beta.exs");
    EXPECT_EQ(window->conversionCycles(), cycles + 2);
    EXPECT_FALSE(window->chkBoxCopySFZSamples()->isChecked());
    const std::size_t toldBefore = hand.messages().size();
    pushExport();
    const std::vector<QString> told = hand.messages();
    EXPECT_EQ(std::vector<QString>(told.begin() + toldBefore, told.end()),
              std::vector<QString>{});  // what went wrong, before the files

    const std::string sfz = readFile(dir / "Beta.sfz");
    EXPECT_EQ(sfz.find("default_path"), std::string::npos) << sfz;
    EXPECT_FALSE(fs::exists(dir / "Beta Samples"));
    exstest::ProcessRun run;
    const fs::path back = exstest::roundTripThroughPolyphone(dir / "Beta.sfz", dir / "out", dir.path(), run);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_FALSE(back.empty()) << run.output;
    EXPECT_EQ(exstest::regionLines(readFile(back)), 1u) << run.output << readFile(back);
}

}  // namespace
