// File names are bytes: an instrument whose name is not UTF-8 is taken as
// that very file when it is given at launch, handed over to the running
// instance, or dropped on the window; the companion application gets the
// same bytes as its argument.

#include "app/App.h"
#include "app/Startup.h"
#include "appshared/FileTypes.h"
#include "main_window_fixture.h"
#include "platform/ProcessStart.h"
#include "support/ExsWriter.h"
#include "support/Printers.h"
#include "support/TempDir.h"
#include "ui/main_window/Window1.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Not UTF-8: 0xFF and 0xFE never occur in it.
const std::string kOddName = "\xff\xfe bad.exs";

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An instrument of one zone whose sample lies beside it.
std::string writeInstrument(const exstest::TempDir& dir, const std::string& name) {
    dir.write("C3.wav", "RIFF");
    exstest::ExsBuilder b;
    b.name("Odd").group({.name = "G"}).sample({.name = "C3.wav", .path = dir.path()});
    b.zone({.rootKey = 60, .end = 1000, .group = 0, .sample = 0});
    return dir.write(name, b.build());
}

std::vector<std::string> boldRows(const ui::ListBox* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->rowBold(i)) rows.push_back(QFile::encodeName(list->rowText(i)).toStdString());
    return rows;
}

class OddNames : public guitest::MainWindowFixture {
protected:
    void TearDown() override {
        guitest::MainWindowFixture::TearDown();
        QDir::setCurrent(oldCurrent_);
    }
    std::string current() const {
        return application->globalfolderitem ? application->globalfolderitem->path() : std::string();
    }
    exstest::TempDir dir;
    QString oldCurrent_ = QDir::currentPath();
};

// At launch the file named on the command line (here relative to the
// current folder) becomes current and is converted.
TEST(OddNamesAtLaunch, FileOnTheCommandLineIsConverted) {
    exstest::TempDir dir;
    const std::string odd = writeInstrument(dir, kOddName);
    dir.write("Other.exs", "x");
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path()));
    const std::vector<std::string> paths = app::documentPaths({kOddName, "./sub/../" + kOddName});
    QDir::setCurrent(oldCurrent);
    ASSERT_EQ(paths, (std::vector<std::string>{odd, odd}));

    app::FileTypes::Initialize();
    {
        app::App application;
        guitest::ModalHand hand;
        app::dispatchDocuments({odd});
        ui::Window1* window = ui::Window1::existing();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(application.globalfolderitem);
        EXPECT_EQ(application.globalfolderitem->path(), odd);
        EXPECT_EQ(window->conversionCycles(), 1);
        EXPECT_EQ(window->textfilestring.find("sample=C3.wav") != std::string::npos, true) << window->textfilestring;
        // Shown as well as the name can be shown; the row is the current one.
        EXPECT_EQ(boldRows(window->lstBoxFileList()),
                  std::vector<std::string>{QFile::encodeName(QFile::decodeName("\xff\xfe bad")).toStdString()});
        EXPECT_EQ(window->fllist_PreviousFilename, "Other.exs");
        delete window;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Handed over while the window runs: current only when none is, and not
// converted at once (as any handed-over file).
TEST_F(OddNames, HandedOverFileBecomesCurrentOnlyWhenNoneIs) {
    const std::string odd = writeInstrument(dir, kOddName);
    const std::string other = writeInstrument(dir, "Other.exs");
    const int cycles = window->conversionCycles();
    app::dispatchDocuments({odd});
    EXPECT_EQ(current(), odd);
    EXPECT_EQ(window->conversionCycles(), cycles);
    app::dispatchDocuments({other});
    EXPECT_EQ(current(), odd);
}

// A file manager sends such a name percent-encoded in the URL.
TEST_F(OddNames, DroppedFileIsConverted) {
    const std::string odd = writeInstrument(dir, kOddName);
    QMimeData data;
    data.setData(
        QStringLiteral("text/uri-list"),
        QByteArray("file://") + QByteArray::fromStdString(dir.path()).toPercentEncoding("/") + "/%FF%FE%20bad.exs\r\n");
    ASSERT_TRUE(data.hasUrls());
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &dropped);
    // The drop's work runs once its event has returned.
    QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
    EXPECT_EQ(current(), odd);
    EXPECT_EQ(window->conversionCycles(), 1);
    EXPECT_NE(window->textfilestring.find("sample=C3.wav"), std::string::npos) << window->textfilestring;
}

// The companion gets the same bytes, as one argument, started detached (in
// a session of its own, not our child).
TEST(OddNamesCompanion, ArgumentKeepsItsBytes) {
    exstest::TempDir dir;
    const std::string program =
        dir.write("bin/companion",
                  "#!/bin/sh\n"
                  "out=\"$(dirname \"$0\")/args\"\n"
                  "{ printf '%s\\0' \"$PPID\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; }"
                  " > \"$out.part\"\n"
                  "mv \"$out.part\" \"$out\"\n");
    ::chmod(program.c_str(), 0755);
    const std::string odd = dir.write(kOddName);
    ASSERT_TRUE(platform::startDetached(program, {odd, "it's $HOME; `x`"}));
    const std::string record = dir / "bin/args";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(record); }, 30000)) << "the program did not start";
    const std::string bytes = readBytes(record);
    std::vector<std::string> fields;
    for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        fields.push_back(bytes.substr(start, end - start));
    ASSERT_EQ(fields.size(), 3u) << bytes;
    EXPECT_NE(fields[0], std::to_string(::getpid()));
    EXPECT_EQ(fields[1], odd);
    EXPECT_EQ(fields[2], "it's $HOME; `x`");

    EXPECT_FALSE(platform::startDetached(dir / "bin/missing", {}));
    EXPECT_FALSE(platform::startDetached("companion", {}));
}

}  // namespace

namespace {

// Letter case of every letter: ÉTUDE.exs beside étude.sfz counts as
// converted for the list, for both tests of the window, and the current
// row is found whatever the capitals of its name.
TEST_F(OddNames, ConvertedAndCurrentInAnyCaseOfEveryLetter) {
    const std::string etude = writeInstrument(dir, "ÉTUDE.exs");
    writeInstrument(dir, "Жар.exs");
    dir.write("étude.sfz", "");
    app::dispatchDocuments({dir / "Жар.exs"});
    window->btnIgnoreConvertedFiles()->click();
    ASSERT_TRUE(window->btnIgnoreConvertedFiles()->isChecked());
    const auto folder = *platform::FileItem::fromPath(dir.path());
    EXPECT_TRUE(window->GibtEsHierzuSFZFile(folder, "ÉTUDE.exs"));
    EXPECT_TRUE(window->GibtEsHierzuSFZFile_Fast(folder, "ÉTUDE.exs"));
    EXPECT_FALSE(window->GibtEsHierzuSFZFile_Fast(folder, "Жар.exs"));
    EXPECT_EQ(window->lstBoxFileList()->count(), 1);
    EXPECT_EQ(boldRows(window->lstBoxFileList()), std::vector<std::string>{"Жар"});

    // Made current under other capitals, it is still the bold row.
    window->btnIgnoreConvertedFiles()->click();
    application->globalfolderitem = platform::FileItem::fromPath(dir / "étude.EXS");
    window->FuelleFileListe(folder);
    EXPECT_EQ(boldRows(window->lstBoxFileList()), std::vector<std::string>{"ÉTUDE"});
    EXPECT_EQ(window->fllist_NextFilename, "Жар.exs");
}

}  // namespace
