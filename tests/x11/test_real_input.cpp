// Input during the busy state, sent as real X input (xdotool, through the
// XTest extension) to a virtual X server: clicks and keys go through the
// window system's queue as a user's do, which QTest's synthetic events skip.
// Runs under `xvfb-run` with the xcb platform (see tests/CMakeLists.txt).
//
// Each case starts a conversion of a large instrument and, inside the first
// pending-event pass of its busy state, sends the input and waits until the
// X server has delivered it to the application's queue; the conversion then
// goes on, and whatever the window does with the input shows after the
// cycle.

#include "app/App.h"
#include "support/BenchInstruments.h"
#include "support/Printers.h"
#include "support/TempDir.h"
#include "ui/Modal.h"
#include "ui/dialogs/dlgModalWait.h"
#include "ui/main_window/Window1.h"
#include "x11_input.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using x11test::clickAt;
using x11test::xdotool;

class RealInputWhileBusy : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new exstest::TempDir();
        instrument = new std::string(exstest::writeBenchInstrument(*dir, 100000));
    }
    static void TearDownTestSuite() {
        delete instrument;
        delete dir;
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(x11test::openWindowOn(*instrument, application, window));
        ASSERT_TRUE(xdotool({"version"})) << "xdotool is missing";
        fs::remove(sfzPath());
        boxes.clear();
        previous = ui::setModalAnswerer([this](QDialog& box) {
            boxes.push_back(qobject_cast<QFileDialog*>(&box) ? "open dialog" : box.metaObject()->className());
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override {
        ui::setModalAnswerer(previous);
        delete ui::Window1::existing();
        application.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fs::remove(sfzPath());
    }

    static std::string sfzPath() { return (fs::path(*instrument).parent_path() / "Bench.sfz").string(); }

    // Starts a conversion cycle ("refresh") and, inside its busy state,
    // sends each input; returns once the cycle and everything that waited
    // for it have run, and every input the X server still held for the
    // program has been delivered.
    void convertWhileSending(const std::vector<QStringList>& inputs) {
        bool sent = false, busyWhenSent = false;
        QTimer::singleShot(0, window, [&] {
            busyWhenSent = window->isWorking() && !window->LoadButton()->isEnabled() && dlgModalWait::openInstance();
            ASSERT_TRUE(x11test::send(inputs));
            sent = true;
        });
        window->PushButton1()->click();
        EXPECT_TRUE(sent);
        EXPECT_TRUE(busyWhenSent);
        EXPECT_TRUE(x11test::untilSettled(window)) << "work still runs";
        EXPECT_FALSE(window->isWorking());
        EXPECT_TRUE(window->LoadButton()->isEnabled());
    }

    static exstest::TempDir* dir;
    static std::string* instrument;
    std::unique_ptr<app::App> application;
    ui::Window1* window = nullptr;
    std::vector<std::string> boxes;
    ui::ModalAnswerer previous;
};

exstest::TempDir* RealInputWhileBusy::dir = nullptr;
std::string* RealInputWhileBusy::instrument = nullptr;

TEST_F(RealInputWhileBusy, ExportLoadAndTheirKeysDoNothingLater) {
    const int before = window->conversionCycles();
    const bool loopInfo = window->CheckBoxLoopInfos()->isChecked();
    convertWhileSending({clickAt(window->btn_Export()),
                         {"key", "ctrl+s"},
                         {"key", "ctrl+o"},
                         clickAt(window->LoadButton()),
                         clickAt(window->CheckBoxLoopInfos())});
    EXPECT_FALSE(fs::exists(sfzPath())) << "the export ran after the busy state";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(window->CheckBoxLoopInfos()->isChecked(), loopInfo);
    EXPECT_EQ(window->conversionCycles(), before + 1);
}

TEST_F(RealInputWhileBusy, ThePathButtonConvertsOnceMoreAfterTheCycle) {
    const int before = window->conversionCycles();
    const QString preview = window->EditField2()->toPlainText();
    ASSERT_FALSE(window->RadioButton3()->isChecked());
    convertWhileSending({clickAt(window->RadioButton3())});
    EXPECT_TRUE(window->RadioButton3()->isChecked());
    EXPECT_EQ(window->conversionCycles(), before + 2);
    EXPECT_NE(window->EditField2()->toPlainText(), preview);
}

// The same input once the busy state has ended does its work: the cases
// above show the busy state, not input that never arrives.
TEST_F(RealInputWhileBusy, TheSameInputWorksWhenNotBusy) {
    ASSERT_TRUE(xdotool(clickAt(window->btn_Export())));
    EXPECT_TRUE(QTest::qWaitFor([] { return fs::exists(sfzPath()); }, 20000));
    ASSERT_TRUE(xdotool({"key", "ctrl+o"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 20000));
    EXPECT_EQ(boxes, std::vector<std::string>{"open dialog"});
}

// Ctrl+Q while busy: the running conversion ends at its next pass and shows
// nothing, nothing that waited for it runs, and the application quits.
TEST_F(RealInputWhileBusy, QuitWhileBusyEndsTheRunAndTheApplication) {
    const int before = window->conversionCycles();
    window->CheckBoxCopySFZToClipboard()->setChecked(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const x11test::LoopEnd end = x11test::quitDuringARun(window->PushButton1(), [&] {
        ASSERT_TRUE(x11test::send({clickAt(window->RadioButton3()), {"key", "ctrl+q"}}));
    });
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_TRUE(end.clickReturned);
    EXPECT_EQ(window->conversionCycles(), before + 1);
    EXPECT_TRUE(window->textfilestring.empty());
    EXPECT_TRUE(window->EditField2()->toPlainText().isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

// A drag from another process (a file manager) that proposes Move: the
// window answers Copy in each status and in its finish, so the source removes
// nothing; and the finish comes at once, while the conversion that the drop
// starts still runs (100k zones take seconds).
TEST_F(RealInputWhileBusy, ADragThatProposesMoveIsAnsweredCopyAtOnce) {
    const int before = window->conversionCycles();
    QProcess source;
    bool finishedWhileWorking = false, finished = false;
    QStringList lines;
    QObject::connect(&source, &QProcess::readyReadStandardOutput, [&] {
        while (source.canReadLine()) {
            const QString line = QString::fromUtf8(source.readLine()).trimmed();
            lines << line;
            if (line.startsWith(QStringLiteral("finished "))) {
                finished = true;
                finishedWhileWorking = window->isWorking();
            }
        }
    });
    const QPoint at = window->mapToGlobal(window->ListBox1()->geometry().center());
    source.start(QStringLiteral(QUORVEL_XDND_SOURCE),
                 {QString::number(window->winId()), QString::number(at.x()), QString::number(at.y()),
                  QUrl::fromLocalFile(QString::fromStdString(*instrument)).toString(), QStringLiteral("Move")});
    ASSERT_TRUE(source.waitForStarted(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.state() == QProcess::NotRunning; }, 60000));
    source.waitForFinished(1000);
    lines << QString::fromUtf8(source.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(source.exitCode(), 0) << source.readAllStandardError().toStdString();
    EXPECT_EQ(lines, (QStringList{"status 1 XdndActionCopy", "status 1 XdndActionCopy", "finished 1 XdndActionCopy"}))
        << lines.join(" | ").toStdString();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(finishedWhileWorking) << "the drag source heard of the finish only after the conversion";
    EXPECT_TRUE(x11test::untilSettled(window)) << "work still runs";
    EXPECT_EQ(window->conversionCycles(), before + 1);
    EXPECT_TRUE(fs::exists(*instrument));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
