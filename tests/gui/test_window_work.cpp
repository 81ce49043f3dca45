// The main window at work, with real widgets offscreen and instruments built
// byte by byte in temporary folders: loading by drop, open dialog, double
// click, Previous and Next; every option change converting again with the
// preview equal to the engine's SFZ text; hiding converted files; the busy
// state with its wait window; damaged instruments; work that never nests.

#include "app/App.h"
#include "app/Startup.h"
#include "appshared/FileTypes.h"
#include "conversion/ConversionRun.h"
#include "platform/FaultPoint.h"
#include "platform/LineIndex.h"
#include "platform/TempName.h"
#include "support/ExsWriter.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "ui/dialogs/dlgModalWait.h"
#include "ui/dialogs/wndwAboutBox.h"
#include "ui/main_window/Window1.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "main_window_fixture.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Outcome = conversion::ConversionResult::Outcome;

// An instrument with one group, `zones` zones and one sample whose file lies
// in `sampleFolder` under the name `sampleName`.
std::string instrumentBytes(const std::string& sampleFolder, int zones = 3, std::int8_t loopTune = 0,
                            const std::string& sampleName = "C3.wav") {
    exstest::ExsBuilder b;
    b.name("Piano").group({.name = "Soft"}).sample({.name = sampleName, .path = sampleFolder});
    for (int z = 0; z < zones; ++z)
        b.zone({.rootKey = static_cast<std::uint8_t>(60 + z),
                .end = 1000,
                .loopStart = 10,
                .loopEnd = 900,
                .loopTune = loopTune,
                .loopOn = static_cast<std::uint8_t>(z % 2),
                .group = 0,
                .sample = 0});
    return b.build();
}

std::vector<std::string> rowsOf(const ui::ListBox* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i) rows.push_back(list->rowText(i).toStdString());
    return rows;
}

std::vector<std::string> boldRowsOf(const ui::ListBox* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->rowBold(i)) rows.push_back(list->rowText(i).toStdString());
    return rows;
}

using guitest::ModalHand;

class WindowWork : public guitest::MainWindowFixture {
protected:
    // An instrument of that name in the temporary folder, its sample beside it.
    std::string instrument(const std::string& name, int zones = 3) {
        dir.write("C3.wav", "RIFF");
        return dir.write(name, instrumentBytes(dir.path(), zones));
    }

    // Drops the files on the window as the desktop does; whether the drag
    // was accepted when it entered and when it was dropped. What the drop
    // does runs once its event has returned: here right after it.
    std::pair<bool, bool> drop(const std::vector<std::string>& paths) {
        const auto accepted = dropEventOnly(paths);
        QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
        return accepted;
    }

    // The drag's enter and drop events alone, as the drag source sees them
    // answered: what the drop posted is left waiting.
    std::pair<bool, bool> dropEventOnly(const std::vector<std::string>& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
        data.setUrls(urls);
        const QPoint at = window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(window, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        dropped.ignore();
        QApplication::sendEvent(window, &dropped);
        return {enter.isAccepted(), dropped.isAccepted()};
    }

    std::string current() const {
        return application->globalfolderitem ? application->globalfolderitem->path() : std::string();
    }

    // The options of the window's design, as a run reads them while no
    // control has been touched: "...top folder", loop info, pitch_keycenter=,
    // the copy option disabled and unticked.
    conversion::ConversionOptions designOptions() const {
        conversion::ConversionOptions o;
        o.pathMode = conversion::SamplePathMode::TopFolder;
        o.includeLoopInfo = true;
        o.usePitchKeycenter = true;
        o.copyOptionEnabled = false;
        o.copyOptionTicked = false;
        o.appNameAndVersion = application->strAppNameAndVersion;
        return o;
    }

    // The window shows exactly what the engine makes of the current instrument.
    void expectShowsEngineResult(const conversion::ConversionOptions& o) {
        const auto r = conversion::DoTheConversion(current(), o);
        ASSERT_EQ(r.outcome, Outcome::Converted) << r.failureText();
        EXPECT_EQ(window->EditField2()->toPlainText(), QString::fromStdString(r.sfzText));
        EXPECT_EQ(std::size_t(window->EditField2()->lineCount()), platform::IndexLines(r.sfzText).starts.size());
        EXPECT_EQ(window->textfilestring, r.sfzText);
        EXPECT_EQ(rowsOf(window->ListBox1()), r.listingLines);
        EXPECT_EQ(window->ListeMitSamples, r.copyList);
        EXPECT_EQ(window->chkBoxCopySFZSamples()->isEnabled(), r.copyOptionEnabled);
        EXPECT_EQ(window->chkBoxCopySFZSamples()->isChecked(), r.copyOptionTicked);
        EXPECT_EQ(window->chkBoxCopySFZSamples()->text().toStdString(), r.copyOptionCaption);
        EXPECT_EQ(window->StaticText4()->text().toStdString(), r.statusText);
        EXPECT_EQ(window->EditField1()->text().toStdString(), r.topFolder);
        EXPECT_EQ(window->EditField3()->text().toStdString(), r.fullPath);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(r.sfzText));
    }

    void expectIdle() {
        EXPECT_FALSE(window->isWorking());
        EXPECT_EQ(dlgModalWait::openInstance(), nullptr);
        EXPECT_TRUE(window->LoadButton()->isEnabled());
        EXPECT_TRUE(window->btn_Export()->isEnabled());
        EXPECT_TRUE(window->CheckBoxLoopInfos()->isEnabled());
        EXPECT_FALSE(window->chkBoxCopySFZSamples()->isHidden());
        EXPECT_TRUE(window->btn_AutoQuit()->isEnabled());
    }

    exstest::TempDir dir;
    ModalHand hand;
};

// ---- loading by drop ----------------------------------------------------------

// What a screen reader calls each control: the seven that show no caption
// of their own by the label that stands for them (the label's buddy) or by
// what they hold; every other control by a name too (the status line by the
// text it shows, here the count of an instrument's samples; the two rules by
// the part of the window they set off).
TEST_F(WindowWork, EveryControlHasANameForAScreenReader) {
    drop({instrument("piano.exs")});
    ASSERT_FALSE(window->StaticText4()->text().isEmpty());
    auto nameOf = [](QWidget* w) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    struct Named {
        QWidget* control;
        const char* name;
        QLabel* label;  // nullptr: none stands for it
    };
    const Named named[] = {
        {window->FileName(), "Instrument file", nullptr},
        {window->ListBox1(), "EXS Mapping", window->StaticText1()},
        {window->EditField2(), "SFZ Mapping Preview", window->StaticText2()},
        {window->lstBoxFileList(), "List View", window->StaticText3()},
        {window->EditField1(), "Top folder", nullptr},
        {window->EditField3(), "Full path", nullptr},
        {window->EditField4(), "Free text path", nullptr},
    };
    for (const Named& n : named) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(nameOf(n.control), QString::fromUtf8(n.name));
        if (n.label) {
            EXPECT_EQ(n.label->buddy(), n.control);
        }
    }
    for (QWidget* w : window->surface()->controls()) EXPECT_FALSE(nameOf(w).isEmpty()) << w->objectName().toStdString();
}

TEST_F(WindowWork, DropTakesTheFirstExistingInstrumentFileInAnyLetterCase) {
    const std::string piano = instrument("Piano.EXS");
    const std::string blank = instrument("Organ.Exs ");
    const std::string notes = dir.write("Piano.exs.txt", "text");
    const std::string folder = dir.mkdir("Strings.exs");
    const std::string wave = dir.write("C3.wav", "RIFF");
    struct Case {
        const char* what;
        std::vector<std::string> dropped;
        std::string taken;  // "" nothing
    };
    const Case cases[] = {
        {"capital extension", {piano}, piano},
        {"blank after the extension", {blank}, blank},
        {"first of several", {piano, blank}, piano},
        {"other file first", {notes, piano}, ""},
        {"a sample before an instrument", {wave, piano}, ""},
        {"a folder named like an instrument", {folder}, ""},
        {"a file that does not exist", {dir / "Gone.exs"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        application->globalfolderitem.reset();
        window->LoadButton()->setDefault(true);
        window->btn_AutoQuit()->setChecked(true);
        const int cycles = window->conversionCycles();
        // The drag is accepted exactly when the drop loads it.
        EXPECT_EQ(drop(c.dropped), std::make_pair(!c.taken.empty(), !c.taken.empty()));
        EXPECT_EQ(current(), c.taken);
        EXPECT_EQ(window->conversionCycles(), cycles + (c.taken.empty() ? 0 : 1));
        EXPECT_EQ(window->LoadButton()->isDefault(), c.taken.empty());
        EXPECT_TRUE(window->btn_AutoQuit()->isChecked());
        if (!c.taken.empty()) {
            EXPECT_EQ(window->FileName()->text().toStdString(), fs::path(c.taken).filename().string());
            EXPECT_TRUE(window->btn_Export()->isDefault());
            EXPECT_FALSE(window->textfilestring.empty());
        }
        expectIdle();
    }
}

// The program only reads a dropped file: a drag source that proposes Move
// (a file manager does with Shift held, or by its own default) is told
// Copy at the enter, at each move and at the drop, so it never removes the
// instrument.
TEST_F(WindowWork, DropAnswersCopyWhateverTheSourceProposes) {
    const std::string piano = instrument("Piano.exs");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(piano))});
    const QPoint at = window->rect().center();
    struct Case {
        const char* what;
        Qt::DropActions offered;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Move alone offered", Qt::MoveAction, Qt::NoModifier},
        {"Copy and Move offered, Shift held", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier},
        {"Move and Link offered", Qt::MoveAction | Qt::LinkAction, Qt::NoModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDragEnterEvent enter(at, c.offered, &data, Qt::LeftButton, c.modifiers);
        ASSERT_EQ(enter.proposedAction(), Qt::MoveAction);
        enter.ignore();
        QApplication::sendEvent(window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(at + QPoint(5, 5), c.offered, &data, Qt::LeftButton, c.modifiers);
        ASSERT_EQ(move.proposedAction(), Qt::MoveAction);
        move.ignore();
        QApplication::sendEvent(window, &move);
        EXPECT_TRUE(move.isAccepted());
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        QDropEvent dropped(QPointF(at), c.offered, &data, Qt::LeftButton, c.modifiers);
        ASSERT_EQ(dropped.proposedAction(), Qt::MoveAction);
        dropped.ignore();
        QApplication::sendEvent(window, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
        QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
        EXPECT_EQ(current(), piano);
        expectIdle();
    }
    // A drag that is refused stays refused, whatever it proposes.
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.write("notes.txt", "text")))});
    QDragEnterEvent enter(at, Qt::MoveAction, &other, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(window, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// The drop event returns before anything of the drop is done, also when the
// window is idle: the drag source hears "finished" at once, not after the
// conversion. Then the drop's whole work runs as one: the instrument made
// current, "Load EXS" no longer the default button, one conversion cycle.
TEST_F(WindowWork, DropIsAnsweredBeforeItsWorkRuns) {
    const std::string a = instrument("A.exs");
    const std::string b = instrument("B.exs");
    drop({a});
    ASSERT_EQ(current(), a);
    window->LoadButton()->setDefault(true);
    const int cycles = window->conversionCycles();
    bool workedInside = true;
    QObject probe;
    QObject::connect(window->lstBoxFileList()->model(), &QAbstractItemModel::modelReset, &probe,
                     [&] { workedInside = true; });
    workedInside = false;
    EXPECT_EQ(dropEventOnly({b}), std::make_pair(true, true));
    // Nothing was set inside the drop event.
    EXPECT_FALSE(workedInside);
    EXPECT_EQ(current(), a);
    EXPECT_EQ(window->conversionCycles(), cycles);
    EXPECT_TRUE(window->LoadButton()->isDefault());
    EXPECT_FALSE(window->isWorking());
    EXPECT_EQ(dlgModalWait::openInstance(), nullptr);
    // The posted work: one cycle on the dropped instrument.
    QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
    EXPECT_EQ(current(), b);
    EXPECT_EQ(window->conversionCycles(), cycles + 1);
    EXPECT_FALSE(window->LoadButton()->isDefault());
    expectShowsEngineResult(designOptions());
    expectIdle();
}

// An export asked for between the drop event and its work exports the
// instrument shown, written beside it; the dropped one is converted after.
TEST_F(WindowWork, ExportBetweenTheDropAndItsWorkExportsTheInstrumentShown) {
    const std::string a = instrument("A.exs");
    const std::string b = instrument("B.exs");
    drop({a});
    ASSERT_EQ(current(), a);
    dropEventOnly({b});
    window->btn_Export()->click();
    EXPECT_TRUE(fs::exists(dir / "A.sfz"));
    EXPECT_FALSE(fs::exists(dir / "B.sfz"));
    QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
    EXPECT_EQ(current(), b);
    EXPECT_FALSE(fs::exists(dir / "B.sfz"));
    expectIdle();
}

// Shown without an instrument, the window has a wait window made once the
// program is idle, and its first busy state only maps that one.
TEST_F(WindowWork, FirstBusyStateMapsAWaitWindowMadeWhileIdle) {
    ASSERT_TRUE(QTest::qWaitFor([] { return dlgModalWait::preparedInstance() != nullptr; }, 2000))
        << "no wait window was made ahead of the first busy state";
    const QPointer<dlgModalWait> ahead = dlgModalWait::preparedInstance();
    QPointer<dlgModalWait> shown;
    QTimer::singleShot(0, [&] { shown = dlgModalWait::openInstance(); });
    drop({instrument("A.exs")});
    EXPECT_EQ(shown, ahead) << "the first busy state made a window of its own";
}

// A click only maps a wait window made before it and unmaps it: the closed
// one is deleted and the next one made once the program is idle after the
// busy state (a new window, never shown, with its X window made), never
// inside the click. A click that comes before then deletes the closed one
// and makes its own; at most one closed window waits.
TEST_F(WindowWork, NextWaitWindowIsMadeWhileIdle) {
    drop({instrument("A.exs")});
    const auto waitWindows = [] {
        std::vector<dlgModalWait*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dlgModalWait*>(w)) found.push_back(d);
        return found;
    };
    const auto untilIdleTidied = [&] {
        return QTest::qWaitFor([&] { return dlgModalWait::preparedInstance() && !dlgModalWait::closedInstance(); },
                               2000);
    };
    // Each click: the window it showed, and the wait windows right after it.
    struct Click {
        QPointer<dlgModalWait> shown;
        std::vector<dlgModalWait*> after;
    };
    const auto click = [&] {
        Click c;
        QTimer::singleShot(0, [&] { c.shown = dlgModalWait::openInstance(); });
        window->PushButton1()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        c.after = waitWindows();
        return c;
    };

    ASSERT_TRUE(untilIdleTidied());
    ASSERT_EQ(waitWindows().size(), 1u) << "the closed one was not deleted";
    const QPointer<dlgModalWait> next = dlgModalWait::preparedInstance();
    EXPECT_TRUE(next->testAttribute(Qt::WA_WState_Created)) << "its window was not made";
    EXPECT_FALSE(next->isVisible());
    EXPECT_FALSE(next->standsAlone());

    const Click afterIdle = click();
    EXPECT_EQ(afterIdle.shown, next) << "the busy state made a window of its own";
    EXPECT_EQ(afterIdle.after, std::vector<dlgModalWait*>{next.data()}) << "a window made or deleted in the click";
    EXPECT_EQ(dlgModalWait::closedInstance(), next);
    EXPECT_EQ(dlgModalWait::preparedInstance(), nullptr);

    // Before the program went idle: the closed one goes, a new one shows.
    const Click beforeIdle = click();
    EXPECT_TRUE(next.isNull()) << "the closed one was kept";
    ASSERT_NE(beforeIdle.shown, nullptr);
    EXPECT_EQ(beforeIdle.after, std::vector<dlgModalWait*>{beforeIdle.shown.data()});
    EXPECT_EQ(dlgModalWait::closedInstance(), beforeIdle.shown);

    EXPECT_TRUE(untilIdleTidied());
    EXPECT_TRUE(beforeIdle.shown.isNull());
    EXPECT_EQ(waitWindows().size(), 1u);
    expectIdle();
}

// ---- the instrument folder list ----------------------------------------------

// A folder that mixes ".exs" and ".EXS", with files and a folder that are no
// instruments: the list, its bold row and neighbours, and the walk through it
// by Previous, Next and double click, each opening the real file.
TEST_F(WindowWork, PreviousNextAndDoubleClickOpenTheRealFiles) {
    const std::string bass = instrument("Bass.exs");
    const std::string choir = instrument("Choir.EXS");
    const std::string piano = instrument("piano.Exs");
    dir.write("notes.txt", "text");
    dir.mkdir("Drums.exs");
    drop({bass});
    EXPECT_EQ(rowsOf(window->lstBoxFileList()), (std::vector<std::string>{"Bass", "Choir", "piano"}));

    struct Step {
        const char* what;
        std::function<void()> press;
        std::string current, bold, previous, next;
    };
    auto doubleClick = [this](int row) {
        return [this, row] {
            ui::ListBox* list = window->lstBoxFileList();
            list->selectRow(row);
            list->doItemsLayout();
            const QRect r = list->visualRect(list->model()->index(row, 0));
            // A double click begins with a click.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        };
    };
    const Step steps[] = {
        {"Next from the first", [this] { window->btn_Next()->click(); }, choir, "Choir", "Bass.exs", "piano.Exs"},
        {"Next to the last", [this] { window->btn_Next()->click(); }, piano, "piano", "Choir.EXS", ""},
        {"Previous to a capital extension", [this] { window->btn_Prev()->click(); }, choir, "Choir", "Bass.exs",
         "piano.Exs"},
        {"Previous to the first", [this] { window->btn_Prev()->click(); }, bass, "Bass", "", "Choir.EXS"},
        {"double click on a capital extension", doubleClick(2), piano, "piano", "Choir.EXS", ""},
        {"double click on the bold row", doubleClick(2), piano, "piano", "Choir.EXS", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        window->btn_AutoQuit()->setChecked(true);
        window->LoadButton()->setDefault(true);
        const int cycles = window->conversionCycles();
        s.press();
        EXPECT_EQ(window->conversionCycles(), cycles + 1);
        EXPECT_EQ(current(), s.current);
        EXPECT_EQ(boldRowsOf(window->lstBoxFileList()), std::vector<std::string>{s.bold});
        EXPECT_EQ(window->fllist_PreviousFilename, s.previous);
        EXPECT_EQ(window->fllist_NextFilename, s.next);
        EXPECT_EQ(window->btn_Prev()->isEnabled(), !s.previous.empty());
        EXPECT_EQ(window->btn_Next()->isEnabled(), !s.next.empty());
        EXPECT_FALSE(window->btn_AutoQuit()->isChecked());
        EXPECT_FALSE(window->LoadButton()->isDefault());
        expectShowsEngineResult(designOptions());
        expectIdle();
    }
}

// Previous and Next load a neighbour only when its name has five characters
// or more: ".exs" alone names no instrument, "é.exs" (five characters in six
// bytes) does.
TEST_F(WindowWork, NeighbourNamesOfFewerThanFiveCharactersLoadNothing) {
    instrument(".exs");
    const std::string b = instrument("B.exs");
    const std::string accented = instrument("\xc3\xa9.exs");
    drop({b});
    ASSERT_EQ(window->fllist_PreviousFilename, ".exs");
    ASSERT_EQ(window->fllist_NextFilename, "\xc3\xa9.exs");
    ASSERT_TRUE(window->btn_Prev()->isEnabled());
    const int cycles = window->conversionCycles();
    window->btn_Prev()->click();
    EXPECT_EQ(window->conversionCycles(), cycles);
    EXPECT_EQ(current(), b);
    window->btn_Next()->click();
    EXPECT_EQ(window->conversionCycles(), cycles + 1);
    EXPECT_EQ(current(), accented);
}

TEST_F(WindowWork, LoadsFromTheListThatFindNoFileChangeNothing) {
    const std::string a = instrument("A.exs");
    const std::string b = instrument("B.exs");
    drop({a});
    fs::remove(b);
    struct Case {
        const char* what;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"Next to a file deleted since", [this] { window->btn_Next()->click(); }},
        {"double click on its row",
         [this] {
             ui::ListBox* list = window->lstBoxFileList();
             list->selectRow(1);
             list->doItemsLayout();
             const QRect r = list->visualRect(list->model()->index(1, 0));
             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
         }},
        {"double click without a selected row",
         [this] {
             ui::ListBox* list = window->lstBoxFileList();
             list->clearSelection();
             emit list->doubleClicked(list->model()->index(1, 0));
         }},
        {"Previous without a neighbour",
         [this] {
             window->btn_Prev()->setEnabled(true);
             window->btn_Prev()->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->btn_AutoQuit()->setChecked(true);
        const int cycles = window->conversionCycles();
        c.press();
        EXPECT_EQ(window->conversionCycles(), cycles);
        EXPECT_EQ(current(), a);
        EXPECT_TRUE(window->btn_AutoQuit()->isChecked());
        EXPECT_EQ(rowsOf(window->lstBoxFileList()), (std::vector<std::string>{"A", "B"}));
    }
}

// "Hide converted files" refills the list at once, without a conversion; an
// SFZ file counts in any letter case of its name.
TEST_F(WindowWork, HideConvertedFilesRefillsTheListOnly) {
    const std::string a = instrument("A.exs");
    instrument("B.EXS");
    instrument("C.exs");
    instrument("D.exs");
    dir.write("b.sfz", "");
    dir.write("C.SFZ", "");
    drop({a});
    const std::string preview = window->EditField2()->toPlainText().toStdString();
    struct Step {
        const char* what;
        std::function<void()> before;
        bool hide;
        std::vector<std::string> rows;
        std::string bold, next;
    };
    const Step steps[] = {
        {"ticked", [] {}, true, {"A", "D"}, "A", "D.exs"},
        {"unticked", [] {}, false, {"A", "B", "C", "D"}, "A", "B.EXS"},
        {"ticked with the current one converted", [this] { dir.write("A.sfz", ""); }, true, {"D"}, "", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.before();
        const int cycles = window->conversionCycles();
        window->btnIgnoreConvertedFiles()->click();
        EXPECT_EQ(window->btnIgnoreConvertedFiles()->isChecked(), s.hide);
        EXPECT_EQ(window->conversionCycles(), cycles);
        EXPECT_EQ(rowsOf(window->lstBoxFileList()), s.rows);
        EXPECT_EQ(boldRowsOf(window->lstBoxFileList()),
                  s.bold.empty() ? std::vector<std::string>{} : std::vector<std::string>{s.bold});
        EXPECT_EQ(window->fllist_NextFilename, s.next);
        EXPECT_EQ(window->btn_Next()->isEnabled(), !s.next.empty());
        EXPECT_FALSE(window->btn_Prev()->isEnabled());
        EXPECT_EQ(window->EditField2()->toPlainText().toStdString(), preview);
        EXPECT_EQ(current(), a);
    }
    // The tests themselves: going through the folder's entries in any letter
    // case, as the list hides; by one lookup of the lower-case name, as the
    // file system spells it.
    const auto folder = *platform::FileItem::fromPath(dir.path());
    EXPECT_TRUE(window->GibtEsHierzuSFZFile(folder, "B.EXS"));
    EXPECT_TRUE(window->GibtEsHierzuSFZFile(folder, "c.exs"));
    EXPECT_FALSE(window->GibtEsHierzuSFZFile(folder, "D.exs"));
    EXPECT_TRUE(window->GibtEsHierzuSFZFile_Fast(folder, "B.EXS"));
    EXPECT_FALSE(window->GibtEsHierzuSFZFile_Fast(folder, "c.exs"));  // only C.SFZ is there
    EXPECT_FALSE(window->GibtEsHierzuSFZFile_Fast(folder, "D.exs"));
    window->btnIgnoreConvertedFiles()->setChecked(false);
    EXPECT_FALSE(window->GibtEsHierzuSFZFile(folder, "B.EXS"));
    EXPECT_FALSE(window->GibtEsHierzuSFZFile_Fast(folder, "B.EXS"));
}

TEST_F(WindowWork, HideConvertedFilesWithoutAnInstrumentDoesNothing) {
    const int cycles = window->conversionCycles();
    window->btnIgnoreConvertedFiles()->click();
    EXPECT_TRUE(window->btnIgnoreConvertedFiles()->isChecked());
    EXPECT_EQ(window->conversionCycles(), cycles);
    EXPECT_EQ(window->lstBoxFileList()->count(), 0);
    EXPECT_EQ(dlgModalWait::openInstance(), nullptr);
}

// ---- options convert again ---------------------------------------------------

// Every option control runs one whole cycle, and the window then shows what
// the engine makes of the instrument with the options that the click set:
// each case states them, and the copy option as the run before left it
// (ticked or unticked by the click on it).
TEST_F(WindowWork, EveryOptionChangeConvertsAgainAsTheEngineDoes) {
    const std::string piano = instrument("Piano.exs");
    using M = conversion::SamplePathMode;
    conversion::ConversionOptions expected = designOptions();
    drop({piano});
    conversion::ConversionResult previous = conversion::DoTheConversion(piano, expected);
    expectShowsEngineResult(expected);
    window->EditField4()->setText(QStringLiteral("My Samples/"));
    expected.freeTextFolder = "My Samples/";
    struct Case {
        const char* what;
        std::function<void()> click;
        std::function<void(conversion::ConversionOptions&)> set;
        bool togglesCopyOption = false;
    };
    const Case cases[] = {
        {"...no path offset", [this] { window->RadioButton1()->click(); },
         [](auto& o) { o.pathMode = M::NoPathOffset; }},
        {"copy option ticked", [this] { window->chkBoxCopySFZSamples()->click(); }, [](auto&) {}, true},
        {"copy option unticked", [this] { window->chkBoxCopySFZSamples()->click(); }, [](auto&) {}, true},
        {"copy option ticked again", [this] { window->chkBoxCopySFZSamples()->click(); }, [](auto&) {}, true},
        {"...full path", [this] { window->RadioButton3()->click(); }, [](auto& o) { o.pathMode = M::FullPath; }},
        {"...free text", [this] { window->RadioButton4()->click(); }, [](auto& o) { o.pathMode = M::FreeText; }},
        {"...top folder", [this] { window->RadioButton2()->click(); }, [](auto& o) { o.pathMode = M::TopFolder; }},
        {"loop info off", [this] { window->CheckBoxLoopInfos()->click(); }, [](auto& o) { o.includeLoopInfo = false; }},
        {"loop info on", [this] { window->CheckBoxLoopInfos()->click(); }, [](auto& o) { o.includeLoopInfo = true; }},
        {"key= instead of pitch_keycenter=", [this] { window->CheckBoxUsePitchKeycenter()->click(); },
         [](auto& o) { o.usePitchKeycenter = false; }},
        {"refresh", [this] { window->PushButton1()->click(); }, [](auto&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(expected);
        expected.copyOptionEnabled = previous.copyOptionEnabled;
        expected.copyOptionTicked = c.togglesCopyOption ? !previous.copyOptionTicked : previous.copyOptionTicked;
        const int cycles = window->conversionCycles();
        c.click();
        EXPECT_EQ(window->conversionCycles(), cycles + 1);
        expectShowsEngineResult(expected);
        expectIdle();
        previous = conversion::DoTheConversion(piano, expected);
    }
}

// A path button converts when the user's click selects it (mouse, Space, or
// an arrow key within the group), never on a click on the button already
// selected, nor when code selects it.
TEST_F(WindowWork, PathButtonConvertsOnlyWhenAClickSelectsIt) {
    drop({instrument("Piano.exs")});
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto mouse = [](QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); };
    const auto key = [](QRadioButton* b, Qt::Key k) {
        b->setFocus();
        QTest::keyClick(b, k);
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        QRadioButton* selected;
        int cycles;
    };
    const Case cases[] = {
        {"click on the selected one", [&] { window->RadioButton2()->click(); }, window->RadioButton2(), 0},
        {"mouse on the selected one", [&] { mouse(window->RadioButton2()); }, window->RadioButton2(), 0},
        {"space on the selected one", [&] { key(window->RadioButton2(), Qt::Key_Space); }, window->RadioButton2(), 0},
        {"selected by code", [&] { window->RadioButton3()->setChecked(true); }, window->RadioButton3(), 0},
        {"then clicked", [&] { window->RadioButton3()->click(); }, window->RadioButton3(), 0},
        {"mouse on another", [&] { mouse(window->RadioButton1()); }, window->RadioButton1(), 1},
        {"space on another", [&] { key(window->RadioButton4(), Qt::Key_Space); }, window->RadioButton4(), 1},
        {"arrow to the one above", [&] { key(window->RadioButton4(), Qt::Key_Up); }, window->RadioButton3(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int cycles = window->conversionCycles();
        c.act();
        EXPECT_TRUE(c.selected->isChecked());
        EXPECT_EQ(window->conversionCycles(), cycles + c.cycles);
    }
}

// A run that takes away the copy tick its text was written for (the
// sample folder in default_path) is followed by one more cycle, which
// writes the text as the export will use it, repeats no loop-tune warning
// and is followed by nothing. Clearing the tick from code starts nothing.
TEST_F(WindowWork, CopyTickClearedByARunIsFollowedByOneCycle) {
    dir.write("C3.wav", "RIFF");
    const std::string piano = dir.write("Piano.exs", instrumentBytes(dir.path(), 3, 5));
    drop({piano});
    window->RadioButton1()->click();
    window->chkBoxCopySFZSamples()->click();
    ASSERT_TRUE(window->chkBoxCopySFZSamples()->isEnabled());
    ASSERT_TRUE(window->chkBoxCopySFZSamples()->isChecked());
    ASSERT_NE(window->textfilestring.find("default_path=Piano Samples/"), std::string::npos);
    fs::remove(dir / "C3.wav");
    hand.seen.clear();
    const int cycles = window->conversionCycles();
    window->PushButton1()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->conversionCycles(), cycles + 2);
    EXPECT_EQ(hand.messages(), std::vector<QString>{QString::fromUtf8(conversion::kLoopTuneMessage)});
    EXPECT_FALSE(window->chkBoxCopySFZSamples()->isEnabled());
    EXPECT_FALSE(window->chkBoxCopySFZSamples()->isChecked());
    EXPECT_EQ(window->chkBoxCopySFZSamples()->text(),
              QStringLiteral("Copy Samples to SFZ-Directory (3 files not found!)"));
    EXPECT_EQ(window->textfilestring.find("default_path"), std::string::npos) << window->textfilestring;
    conversion::ConversionOptions o = designOptions();
    o.pathMode = conversion::SamplePathMode::NoPathOffset;
    expectShowsEngineResult(o);
    // A run in which nothing is cleared has no follow-up.
    window->PushButton1()->click();
    EXPECT_EQ(window->conversionCycles(), cycles + 3);
    expectIdle();
}

TEST_F(WindowWork, ClipboardOnlyWhileCopyToClipboardIsTicked) {
    const std::string piano = instrument("Piano.exs");
    window->CheckBoxCopySFZToClipboard()->click();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    drop({piano});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    window->CheckBoxCopySFZToClipboard()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    window->PushButton1()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), window->EditField2()->toPlainText());
}

// One SFZ text per run, held by the window and shown by the preview without
// a copy of its own; a text set on the window later is the window's alone.
TEST_F(WindowWork, WindowAndPreviewShareTheSfzText) {
    drop({instrument("Piano.exs")});
    const std::shared_ptr<const std::string> text = window->textfilestring.shared();
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->empty());
    EXPECT_EQ(window->EditField2()->utf8Text(), text);
    window->textfilestring = "// another text\n";
    EXPECT_EQ(window->textfilestring, "// another text\n");
    EXPECT_EQ(*window->EditField2()->utf8Text(), *text);
    window->PushButton1()->click();
    EXPECT_EQ(window->EditField2()->utf8Text(), window->textfilestring.shared());
    EXPECT_EQ(window->textfilestring, *text);
}

TEST_F(WindowWork, OptionChangeWithoutAnInstrumentOnlyEntersAndLeavesTheBusyState) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    bool wasBusy = false;
    QTimer::singleShot(0, [&] { wasBusy = dlgModalWait::openInstance() && !window->LoadButton()->isEnabled(); });
    window->RadioButton3()->click();
    EXPECT_TRUE(wasBusy);
    expectIdle();
    EXPECT_EQ(window->ListBox1()->count(), 0);
    EXPECT_TRUE(window->EditField2()->toPlainText().isEmpty());
    EXPECT_TRUE(window->FileName()->text().isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(WindowWork, LoopTuneWarningShowsOncePerRun) {
    dir.write("C3.wav", "RIFF");
    const std::string tuned = dir.write("Tuned.exs", instrumentBytes(dir.path(), 3, 5));
    drop({tuned});
    EXPECT_EQ(hand.messages(), std::vector<QString>{QString::fromUtf8(conversion::kLoopTuneMessage)});
    expectShowsEngineResult(designOptions());
    expectIdle();
}

// ---- the busy state ----------------------------------------------------------

TEST_F(WindowWork, BusyStateHoldsTheFiveControlsAndTheWaitWindow) {
    const std::string piano = instrument("Piano.exs");
    struct Seen {
        bool waitShown, load, exportButton, loopInfo, copyHidden, autoQuit, prev;
    };
    std::optional<Seen> seen;
    QTimer::singleShot(0, [&] {
        dlgModalWait* wait = dlgModalWait::openInstance();
        seen = Seen{wait && wait->isVisible(),
                    window->LoadButton()->isEnabled(),
                    window->btn_Export()->isEnabled(),
                    window->CheckBoxLoopInfos()->isEnabled(),
                    window->chkBoxCopySFZSamples()->isHidden(),
                    window->btn_AutoQuit()->isEnabled(),
                    window->btn_Prev()->isEnabled()};
    });
    drop({piano});
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->waitShown);
    EXPECT_FALSE(seen->load);
    EXPECT_FALSE(seen->exportButton);
    EXPECT_FALSE(seen->loopInfo);
    EXPECT_TRUE(seen->copyHidden);
    EXPECT_FALSE(seen->autoQuit);
    EXPECT_TRUE(seen->prev);  // the busy state touches no other control
    expectIdle();
}

TEST_F(WindowWork, BusyStateSwitchSetsItsStatesOutright) {
    struct Case {
        const char* what;
        std::vector<bool> calls;
        bool busy;
    };
    const Case cases[] = {
        {"entered", {false}, true},
        {"entered twice: one wait window", {false, false}, true},
        {"entered twice, left once", {false, false, true}, false},
        {"left without entering: no wait window made", {true}, false},
        {"left twice", {false, true, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool inputPossible : c.calls) window->EingabeMoeglich(inputPossible);
        EXPECT_EQ(dlgModalWait::openInstance() != nullptr, c.busy);
        if (c.busy) {
            EXPECT_TRUE(dlgModalWait::openInstance()->isVisible());
        }
        EXPECT_EQ(window->LoadButton()->isEnabled(), !c.busy);
        EXPECT_EQ(window->btn_Export()->isEnabled(), !c.busy);
        EXPECT_EQ(window->CheckBoxLoopInfos()->isEnabled(), !c.busy);
        EXPECT_EQ(window->chkBoxCopySFZSamples()->isHidden(), c.busy);
        EXPECT_EQ(window->btn_AutoQuit()->isEnabled(), !c.busy);
        EXPECT_FALSE(window->chkBoxCopySFZSamples()->isEnabled());  // left as the design made it
        window->EingabeMoeglich(true);
        EXPECT_EQ(dlgModalWait::openInstance(), nullptr);
    }
}

// Input still queued when the work ends is dispatched while the five are
// disabled; what the cycle changed is drawn once, by the last pass, when
// they take input again; and the window goes on drawing after the cycle.
TEST_F(WindowWork, LeavingDrawsTheResultOnceAfterTheInputPass) {
    drop({instrument("Piano.exs")});
    QCoreApplication::processEvents();
    struct Watch : QObject {
        ui::Window1* window = nullptr;
        std::vector<bool> previewPaintedWithLoadEnabled;
        bool eventFilter(QObject*, QEvent* event) override {
            // Passes during the work may draw the emptied preview; from the
            // moment it holds the result, only the last pass draws it.
            if (event->type() == QEvent::Paint && window->EditField2()->lineCount() > 1)
                previewPaintedWithLoadEnabled.push_back(window->LoadButton()->isEnabled());
            return false;
        }
    } watch;
    watch.window = window;
    window->EditField2()->viewport()->installEventFilter(&watch);
    bool loadEnabledForQueuedInput = true;
    // Posted during the cycle's passes: it runs before the five take input.
    QTimer::singleShot(0, [&] {
        QMetaObject::invokeMethod(
            window, [&] { loadEnabledForQueuedInput = window->LoadButton()->isEnabled(); }, Qt::QueuedConnection);
    });
    window->PushButton1()->click();
    EXPECT_FALSE(loadEnabledForQueuedInput);
    EXPECT_EQ(watch.previewPaintedWithLoadEnabled, std::vector<bool>{true});
    watch.previewPaintedWithLoadEnabled.clear();
    window->EditField2()->selectAll();
    QCoreApplication::processEvents();
    EXPECT_FALSE(watch.previewPaintedWithLoadEnabled.empty());
    expectIdle();
}

// ---- damaged instruments -----------------------------------------------------

// A file that is no instrument, or that fails to read, leaves empty views, no
// SFZ text, the copy option off and an enabled window; its name and its
// folder list stay shown.
TEST_F(WindowWork, DamagedInstrumentLeavesEmptyViewsAndAnEnabledWindow) {
    const std::string good = instrument("Good.exs");
    exstest::ExsBuilder cut;
    cut.counts(1, 0, 1).raw({exstest::kZoneKind, "z", 0, std::string(16, '\0')});
    struct Case {
        const char* what;
        std::string path;
        Outcome outcome;
        bool deletedBeforeTheRun;
    };
    const Case cases[] = {
        {"empty file", dir.write("Empty.exs", ""), Outcome::NotAnInstrument, false},
        {"text file", dir.write("Text.exs", std::string(400, 'x')), Outcome::NotAnInstrument, false},
        {"read outside the data", dir.write("Cut.exs", cut.build()), Outcome::Failed, false},
        {"deleted before the run", dir.write("Gone.exs", instrumentBytes(dir.path())), Outcome::Converted, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const conversion::ConversionResult before = conversion::DoTheConversion(c.path, {});
        ASSERT_EQ(before.outcome, c.outcome) << before.failureText();
        drop({good});
        window->RadioButton1()->click();
        window->chkBoxCopySFZSamples()->click();
        ASSERT_TRUE(window->chkBoxCopySFZSamples()->isChecked());
        const QString status = window->StaticText4()->text();
        const QString topFolder = window->EditField1()->text(), fullPath = window->EditField3()->text();
        ASSERT_TRUE(window->CheckBoxCopySFZToClipboard()->isChecked());  // as designed
        const std::string goodText = window->textfilestring.str();
        QGuiApplication::clipboard()->setText(QString::fromStdString(goodText));
        fs::remove(dir / "Good.sfz");

        if (c.deletedBeforeTheRun) {
            application->globalfolderitem = platform::FileItem::fromPath(c.path);
            fs::remove(c.path);
            window->PushButton1()->click();
        } else {
            drop({c.path});
        }
        EXPECT_EQ(window->FileName()->text().toStdString(), fs::path(c.path).filename().string());
        EXPECT_EQ(window->ListBox1()->count(), 0);
        EXPECT_TRUE(window->EditField2()->toPlainText().isEmpty());
        EXPECT_TRUE(window->textfilestring.empty());
        EXPECT_TRUE(window->ListeMitSamples.empty());
        EXPECT_FALSE(window->chkBoxCopySFZSamples()->isEnabled());
        EXPECT_FALSE(window->chkBoxCopySFZSamples()->isChecked());
        EXPECT_EQ(window->chkBoxCopySFZSamples()->text(), QStringLiteral("Copy Samples to SFZ-Directory"));
        EXPECT_EQ(window->StaticText4()->text(), status);
        // The README's words: the counts and the folders of the instrument
        // before stay, the clipboard keeps its SFZ text, and "Export SFZ"
        // stays enabled and writes nothing, with no message.
        if (c.outcome == Outcome::NotAnInstrument) {
            EXPECT_EQ(window->EditField1()->text(), topFolder);
            EXPECT_EQ(window->EditField3()->text(), fullPath);
            EXPECT_FALSE(topFolder.isEmpty());
        }
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), goodText);
        EXPECT_TRUE(window->btn_Export()->isEnabled());
        const auto entries = [&] {
            return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
        };
        const auto entriesBefore = entries();
        const std::size_t boxes = hand.seen.size();
        window->btn_Export()->click();
        EXPECT_EQ(entries(), entriesBefore);
        EXPECT_EQ(hand.seen.size(), boxes);
        EXPECT_GE(window->lstBoxFileList()->count(), 1);
        expectIdle();
        // The window goes on working.
        drop({good});
        // "...no path offset" as clicked above; the damaged run left the copy
        // option disabled and unticked.
        conversion::ConversionOptions expected = designOptions();
        expected.pathMode = conversion::SamplePathMode::NoPathOffset;
        expectShowsEngineResult(expected);
    }
}

// A fault of ours during a run (here the loop-tune message box throws
// std::logic_error) is told apart from a damaged file: it is logged as an
// internal error with the exception's text, and the run ends on screen as
// a failed one does: empty views, the copy option off, an enabled window.
TEST_F(WindowWork, FaultOfOursEndsLikeAFailedRunAndIsLogged) {
    dir.write("C3.wav", "RIFF");
    const std::string tuned = dir.write("Tuned.exs", instrumentBytes(dir.path(), 3, 5));
    hand.onMessage = [](QMessageBox*) { throw std::logic_error("message box fault"); };
    std::vector<QString> critical;
    {
        const guitest::CriticalLog log;
        drop({tuned});
        critical = log.lines();
    }

    EXPECT_EQ(hand.messages().size(), 1u);
    EXPECT_EQ(window->FileName()->text(), QStringLiteral("Tuned.exs"));
    EXPECT_EQ(window->ListBox1()->count(), 0);
    EXPECT_TRUE(window->EditField2()->toPlainText().isEmpty());
    EXPECT_TRUE(window->textfilestring.empty());
    EXPECT_TRUE(window->ListeMitSamples.empty());
    EXPECT_FALSE(window->chkBoxCopySFZSamples()->isEnabled());
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_TRUE(critical[0].contains(QStringLiteral("Tuned.exs ended by an internal error: message box fault")))
        << critical[0].toStdString();
    expectIdle();
}

// A run that ends after the sample survey was shown (an exception thrown at a
// fault point there): a fault of ours (std::logic_error) takes back what the
// survey showed, the folders and the counts, and "Export SFZ" is no longer
// the default button; after a failure of the system (std::system_error) they
// stay as the survey left them. Either is logged, as critical only for ours.
std::string thrownAfterTheSurvey;  // "logic" or "system"
void throwAfterTheSurvey(const char* point) {
    if (std::string(point) != "survey shown") return;
    if (thrownAfterTheSurvey == "logic") throw std::logic_error("survey fault");
    throw std::system_error(EIO, std::generic_category(), "survey failure");
}

TEST_F(WindowWork, FaultOfOursAfterTheSurveyTakesBackWhatItShowed) {
    const std::string good = instrument("Good.exs");
    for (const bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "a fault of ours" : "a failure of the system");
        drop({good});
        const QString status = window->StaticText4()->text();
        const QString top = window->EditField1()->text(), full = window->EditField3()->text();
        ASSERT_FALSE(status.isEmpty() || top.isEmpty() || full.isEmpty());
        ASSERT_TRUE(window->btn_Export()->isDefault());

        thrownAfterTheSurvey = ours ? "logic" : "system";
        platform::faultHook = throwAfterTheSurvey;
        std::vector<QString> critical;
        {
            const guitest::CriticalLog log;
            window->PushButton1()->click();
            critical = log.lines();
        }
        platform::faultHook = nullptr;

        EXPECT_EQ(window->ListBox1()->count(), 0);
        EXPECT_TRUE(window->textfilestring.empty());
        if (ours) {
            EXPECT_TRUE(window->StaticText4()->text().isEmpty());
            EXPECT_TRUE(window->EditField1()->text().isEmpty());
            EXPECT_TRUE(window->EditField3()->text().isEmpty());
            EXPECT_FALSE(window->btn_Export()->isDefault());
            ASSERT_EQ(critical.size(), 1u);
            EXPECT_TRUE(critical[0].contains(QStringLiteral("Good.exs ended by an internal error: survey fault")))
                << critical[0].toStdString();
        } else {
            EXPECT_EQ(window->StaticText4()->text(), status);
            EXPECT_EQ(window->EditField1()->text(), top);
            EXPECT_EQ(window->EditField3()->text(), full);
            EXPECT_TRUE(window->btn_Export()->isDefault());
            EXPECT_TRUE(critical.empty());
        }
        expectIdle();
    }
}

// ---- work never nests --------------------------------------------------------

// Triggers that arrive while a cycle runs (here from a timer, which the
// cycle's pending-event passes serve) wait and run after it, in order.
TEST_F(WindowWork, TriggerDuringARunningCycleWaitsForIt) {
    const std::string a = instrument("A.exs");
    const std::string b = instrument("B.EXS");
    dir.write("A.sfz", "");  // hidden as converted once "Hide converted files" is ticked
    struct Case {
        const char* what;
        std::function<void()> trigger;
        std::string currentAfter;
        int cyclesAfter;
    };
    const Case cases[] = {
        {"option click", [this] { window->RadioButton3()->click(); }, a, 1},
        {"drop", [&] { drop({b}); }, b, 1},
        {"Next", [this] { window->btn_Next()->click(); }, b, 1},
        {"hide converted files", [this] { window->btnIgnoreConvertedFiles()->click(); }, a, 0},
        {"work from outside the window",
         [this] { ui::Window1::whenIdle("test", [this] { window->PushButton1()->click(); }); }, a, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->btnIgnoreConvertedFiles()->setChecked(false);
        drop({a});
        const int before = window->conversionCycles();
        bool ranInside = true, working = false;
        QTimer::singleShot(0, [&] {
            working = window->isWorking();
            const int inside = window->conversionCycles();
            const auto rows = rowsOf(window->lstBoxFileList());
            c.trigger();
            ranInside =
                window->conversionCycles() != inside || rowsOf(window->lstBoxFileList()) != rows || current() != a;
        });
        window->PushButton1()->click();
        EXPECT_TRUE(working);
        EXPECT_FALSE(ranInside);
        EXPECT_EQ(window->conversionCycles(), before + 1 + c.cyclesAfter);
        EXPECT_EQ(current(), c.currentAfter);
        // "...full path", clicked in the first case, stays chosen.
        conversion::ConversionOptions expected = designOptions();
        expected.pathMode = conversion::SamplePathMode::FullPath;
        expectShowsEngineResult(expected);
        expectIdle();
    }
}

TEST_F(WindowWork, FailureInsideQueuedWorkEndsThatWorkOnly) {
    int ran = 0;
    window->runWhenIdle("outer", [&] {
        window->runWhenIdle("failing", [] { throw std::runtime_error("broken"); });
        window->runWhenIdle("after", [&] { ++ran; });
        EXPECT_EQ(ran, 0);
    });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(window->isWorking());
}

// Conversion triggers that wait one right behind the other during a run run
// once, at the place of the last of them; a refill of the folder list and a
// load keep their places between them, and every toggle stays.
TEST_F(WindowWork, WaitingConversionsOneBehindTheOtherRunOnce) {
    const std::string a = instrument("A.exs");
    instrument("B.exs");
    struct Case {
        const char* what;
        std::function<void()> during;
        int cyclesAfter;
        std::string currentAfter;
        bool copyTickAfter = false;  // the copy option's, in the mode that enables it
    };
    const Case cases[] = {
        // Each letter toggles the copy option at once; one cycle converts the last tick.
        {"the copy letter three times",
         [this] {
             for (int i = 0; i < 3; ++i) window->SettingsCopysamplestoSFZdirectory()->trigger();
         },
         1, "A.exs", true},
        {"three refresh clicks",
         [this] {
             for (int i = 0; i < 3; ++i) window->PushButton1()->click();
         },
         1, "A.exs"},
        {"option clicks and letters of every kind",
         [this] {
             window->RadioButton3()->click();
             window->CheckBoxUsePitchKeycenter()->click();
             window->PushButton1()->click();
             window->SettingsIncludeloopinfo()->trigger();  // disabled while busy: nothing
             window->CheckBoxUsePitchKeycenter()->click();
         },
         1, "A.exs"},
        {"a refill between two cycles",
         [this] {
             window->PushButton1()->click();
             window->SettingsHideconvertedfiles()->trigger();
             window->PushButton1()->click();
         },
         2, "A.exs"},
        {"a load between two cycles",
         [this] {
             window->RadioButton1()->click();
             window->btn_Next()->click();
             window->PushButton1()->click();
             window->RadioButton3()->click();
         },
         3, "B.exs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drop({a});
        window->RadioButton1()->click();  // the copy option enabled, unticked
        window->chkBoxCopySFZSamples()->setChecked(false);
        window->RadioButton2()->click();  // converting the instrument anew after it
        if (c.copyTickAfter) window->RadioButton1()->click();
        const int before = window->conversionCycles();
        const bool pitch = window->CheckBoxUsePitchKeycenter()->isChecked();
        bool inside = false;
        QTimer::singleShot(0, [&] {
            inside = window->isWorking();
            c.during();
        });
        window->PushButton1()->click();
        ASSERT_TRUE(inside);
        EXPECT_EQ(window->conversionCycles(), before + 1 + c.cyclesAfter);
        EXPECT_EQ(fs::path(current()).filename().string(), c.currentAfter);
        EXPECT_EQ(window->CheckBoxUsePitchKeycenter()->isChecked(), pitch);
        EXPECT_EQ(window->chkBoxCopySFZSamples()->isChecked(), c.copyTickAfter);
        expectIdle();
    }
    // The last case's clicks were converted last, with the last path mode.
    conversion::ConversionOptions expected = designOptions();
    expected.pathMode = conversion::SamplePathMode::FullPath;
    expectShowsEngineResult(expected);
}

// Work that waits for a run runs in that run's busy state: between the two
// the window shows nothing of the first run's result, enables no control and
// keeps its wait window (the same one) up. A refill of the folder list, which
// has no busy state of its own, ends the busy state when it has run. The
// result is drawn once, after the last work, with the controls enabled.
TEST_F(WindowWork, WorkQueuedBehindARunStaysInItsBusyState) {
    const std::string a = instrument("A.exs", 300);
    const std::string b = instrument("B.exs", 300);
    struct Case {
        const char* what;
        std::function<void()> trigger;
        int runs;
    };
    const Case cases[] = {
        {"refresh, three times",
         [this] {
             for (int n = 0; n < 3; ++n) window->PushButton1()->click();
         },
         2},
        {"drop", [&] { drop({b}); }, 2},
        {"hide converted files", [this] { window->btnIgnoreConvertedFiles()->click(); }, 1},
    };
    window->setPassInterval(0);  // a pass at every call of the engine's hooks
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drop({a});
        const int before = window->conversionCycles();
        const void* shownBefore = window->EditField2()->utf8Text().get();
        struct Watch : QObject {
            ui::Window1* window = nullptr;
            const void* shownBefore = nullptr;
            int lastRun = 0;
            bool resultDrawnEarly = false, controlEnabledInBetween = false, waitWindowOff = false;
            std::set<dlgModalWait*> waitWindows;
            void pass() {
                if (!window->isWorking()) return;
                const bool lastRunsEnd = window->conversionCycles() == lastRun && window->LoadButton()->isEnabled();
                if (!lastRunsEnd) {
                    controlEnabledInBetween |= window->LoadButton()->isEnabled() || window->btn_Export()->isEnabled();
                    dlgModalWait* wait = dlgModalWait::openInstance();
                    waitWindowOff |= !wait || !wait->isVisible();
                    if (wait) waitWindows.insert(wait);
                }
                QTimer::singleShot(0, this, [this] { pass(); });
            }
            bool eventFilter(QObject*, QEvent* event) override {
                // A result of this work, drawn before the last run's end.
                const auto shown = window->EditField2()->utf8Text();
                if (event->type() == QEvent::Paint && shown && !shown->empty() && shown.get() != shownBefore &&
                    window->isWorking())
                    resultDrawnEarly |= !(window->conversionCycles() == lastRun && window->LoadButton()->isEnabled());
                return false;
            }
        } watch;
        watch.window = window;
        watch.shownBefore = shownBefore;
        watch.lastRun = before + c.runs;
        window->EditField2()->viewport()->installEventFilter(&watch);
        QTimer::singleShot(0, [&] {
            c.trigger();
            watch.pass();
        });
        window->PushButton1()->click();
        EXPECT_EQ(window->conversionCycles(), before + c.runs);
        EXPECT_FALSE(watch.resultDrawnEarly);
        EXPECT_FALSE(watch.controlEnabledInBetween);
        EXPECT_FALSE(watch.waitWindowOff);
        EXPECT_EQ(watch.waitWindows.size(), 1u);
        expectIdle();
        window->EditField2()->viewport()->removeEventFilter(&watch);
        window->btnIgnoreConvertedFiles()->setChecked(false);
    }
    window->setPassInterval(ui::kPassIntervalMs);
}

// The busy state disables controls, and Qt hands the focus of a disabled
// control on: after it, the control that had the focus has it again, or,
// when it no longer takes input, the list of its column. Focus that the
// user moved during the work stays where the user put it.
TEST_F(WindowWork, FocusComesBackAfterTheBusyState) {
    const std::string a = instrument("A.exs");
    const std::string b = instrument("B.exs");
    window->show();
    struct Case {
        const char* what;
        std::string current;
        std::function<QWidget*()> clicked;
        std::function<void()> during;  // inside the work's first pass
        std::function<QWidget*()> focusAfter;
    };
    const Case cases[] = {
        {"Include loop info", a, [this] { return window->CheckBoxLoopInfos(); }, [] {},
         [this] { return window->CheckBoxLoopInfos(); }},
        {"Load EXS, then Cancel", a, [this] { return window->LoadButton(); }, [] {},
         [this] { return window->LoadButton(); }},
        {"Next to the last instrument", a, [this] { return window->btn_Next(); }, [] {},
         [this] { return window->lstBoxFileList(); }},
        {"Previous to the first instrument", b, [this] { return window->btn_Prev(); }, [] {},
         [this] { return window->lstBoxFileList(); }},
        {"Use pitch_keycenter=, then the user clicks the free-text field", a,
         [this] { return window->CheckBoxUsePitchKeycenter(); },
         [this] { QTest::mouseClick(window->EditField4(), Qt::LeftButton); }, [this] { return window->EditField4(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drop({c.current});
        QWidget* control = c.clicked();
        control->setFocus();
        const int before = window->conversionCycles();
        QTimer::singleShot(0, [&] { c.during(); });
        QTest::mouseClick(control, Qt::LeftButton);
        EXPECT_EQ(window->conversionCycles(), before + 1);
        EXPECT_EQ(window->focusWidget(), c.focusAfter());
        expectIdle();
    }
}

// ---- the window during a run -------------------------------------------------

// In these cases every call of the engine's hook makes a pass, so a few
// hundred regions give passes while the run writes them.

// The menu command toggles the copy option while a run writes its regions:
// the running run leaves the tick as the user set it, and the run that the
// toggle queued converts with it.
TEST_F(WindowWork, CopyOptionToggledDuringARunIsKeptForTheQueuedRun) {
    const std::string piano = instrument("Piano.exs", 300);
    drop({piano});
    window->RadioButton1()->click();
    ASSERT_TRUE(window->chkBoxCopySFZSamples()->isEnabled());
    ASSERT_FALSE(window->chkBoxCopySFZSamples()->isChecked());
    window->setPassInterval(0);
    const int before = window->conversionCycles();
    bool inRegions = false;
    // The first pass is the busy state's; the run's passes before its regions
    // find the listing shown or not, and the sample search's folders not yet
    // shown; the first after the survey comes between regions.
    std::function<void()> watch = [&] {
        if (!window->isWorking()) return;
        if (window->ListBox1()->count() == 0 || window->EditField3()->text().isEmpty()) {
            QTimer::singleShot(0, watch);
            return;
        }
        inRegions = window->textfilestring.empty();
        window->SettingsCopysamplestoSFZdirectory()->trigger();
    };
    QTimer::singleShot(0, [&] { QTimer::singleShot(0, watch); });
    window->textfilestring.clear();
    window->EditField3()->clear();
    window->PushButton1()->click();
    ASSERT_TRUE(inRegions);
    EXPECT_EQ(window->conversionCycles(), before + 2);
    EXPECT_TRUE(window->chkBoxCopySFZSamples()->isChecked());
    EXPECT_NE(window->textfilestring.str().find("default_path="), std::string::npos);
    EXPECT_EQ(window->StaticText4()->text(), QStringLiteral("Your files will be copied to Piano Samples/"));
    conversion::ConversionOptions expected = designOptions();
    expected.pathMode = conversion::SamplePathMode::NoPathOffset;
    expected.copyOptionEnabled = true;
    expected.copyOptionTicked = true;
    expectShowsEngineResult(expected);
    expectIdle();
}

// The chunk listing shows its first row after each conversion, wherever it
// was scrolled to before.
TEST_F(WindowWork, ListingShowsItsFirstRowAfterEachConversion) {
    const std::string a = instrument("A.exs", 300);
    const std::string b = instrument("B.exs", 200);
    drop({a});
    ui::ListBox* listing = window->ListBox1();
    struct Case {
        const char* what;
        std::function<void()> convert;
    };
    const Case cases[] = {
        {"refresh", [this] { window->PushButton1()->click(); }},
        {"loop info", [this] { window->CheckBoxLoopInfos()->click(); }},
        {"a shorter instrument", [&] { drop({b}); }},
        {"Previous", [this] { window->btn_Prev()->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QCoreApplication::processEvents();
        listing->scrollToBottom();
        ASSERT_GT(listing->verticalScrollBar()->value(), 0);
        c.convert();
        QCoreApplication::processEvents();
        EXPECT_EQ(listing->verticalScrollBar()->value(), 0);
        EXPECT_EQ(listing->indexAt(QPoint(2, 2)).row(), 0);
        EXPECT_EQ(listing->rowText(0).left(6), QStringLiteral("Name: "));
    }
}

// When the label is first painted with the new instrument's counts, the chunk
// listing and the folder list beside it have drawn their new rows.
TEST_F(WindowWork, ListsAreDrawnNoLaterThanTheNewCounts) {
    const std::string a = instrument("A.exs", 300);
    const std::string b = dir.write("B.exs", instrumentBytes(dir.path(), 300, 0, "Gone.wav"));
    drop({a});
    window->RadioButton3()->click();  // samples by their full path: A's is found, B's is not
    QCoreApplication::processEvents();
    conversion::ConversionOptions options = designOptions();
    options.pathMode = conversion::SamplePathMode::FullPath;
    const QString newCounts = QString::fromStdString(conversion::DoTheConversion(b, options).statusText);
    ASSERT_NE(window->StaticText4()->text().toStdString(), newCounts.toStdString());

    // Draws a list's rows and notes that it did; its list's new rows undo
    // the note.
    struct RowPainter : QStyledItemDelegate {
        mutable bool drewRows = false;
        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
            drewRows = true;
            QStyledItemDelegate::paint(painter, option, index);
        }
    };
    // Whether each list had drawn its new rows when the label was first
    // painted with the new counts.
    struct Watch : QObject {
        QLabel* label = nullptr;
        QString newCounts;
        std::vector<const RowPainter*> painters;
        std::optional<std::vector<bool>> rowsDrawnAtCounts;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && watched == label && !rowsDrawnAtCounts &&
                label->text() == newCounts) {
                rowsDrawnAtCounts.emplace();
                for (const RowPainter* p : painters) rowsDrawnAtCounts->push_back(p->drewRows);
            }
            return false;
        }
    } watch;
    watch.label = window->StaticText4();
    watch.newCounts = newCounts;
    window->StaticText4()->installEventFilter(&watch);
    RowPainter painters[2];
    ui::ListBox* lists[2] = {window->ListBox1(), window->lstBoxFileList()};
    QAbstractItemDelegate* before[2];
    for (int i = 0; i < 2; ++i) {
        before[i] = lists[i]->itemDelegate();
        lists[i]->setItemDelegate(&painters[i]);
        watch.painters.push_back(&painters[i]);
        QObject::connect(lists[i]->model(), &QAbstractItemModel::modelReset, &watch,
                         [p = &painters[i]] { p->drewRows = false; });
    }
    window->setPassInterval(0);
    drop({b});
    for (int i = 0; i < 2; ++i) lists[i]->setItemDelegate(before[i]);
    ASSERT_TRUE(watch.rowsDrawnAtCounts.has_value());
    EXPECT_EQ(*watch.rowsDrawnAtCounts, (std::vector<bool>{true, true}));
}

// The run makes its passes in every stretch: while the file is read and
// listed (no rows shown yet), while the records are read and the samples
// searched for (rows, no survey), and between the regions. A close of the
// window in any of them ends the run at that pass: the run shows nothing,
// nothing that waited runs, and the application quits.
TEST_F(WindowWork, CloseInAnyStretchEndsTheRunAtThatPassAndQuits) {
    const std::string piano = instrument("Piano.exs", 5000);  // more than 4096 chunks and zones
    drop({piano});
    window->CheckBoxCopySFZToClipboard()->setChecked(true);
    window->setPassInterval(0);
    enum Stage { ReadAndListed, RecordsAndSearch, Regions };
    const auto stageNow = [&] {
        if (window->ListBox1()->count() == 0) return ReadAndListed;
        return window->EditField3()->text().isEmpty() ? RecordsAndSearch : Regions;
    };
    for (const Stage closeIn : {ReadAndListed, RecordsAndSearch, Regions}) {
        SCOPED_TRACE(int(closeIn));
        window->show();  // the close before hid it
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        window->EditField3()->clear();
        const int before = window->conversionCycles();
        QObject scope;  // what it has queued goes with it
        std::map<Stage, int> passes;
        int passesAfterClose = 0;
        bool closed = false, cycleReturned = false;
        // Each pass of the event loop while the window works, after the
        // busy state's.
        std::function<void()> watch = [&] {
            if (!window->isWorking()) return;
            if (closed) {
                ++passesAfterClose;
            } else if (const Stage stage = stageNow(); ++passes[stage] && stage == closeIn) {
                window->RadioButton3()->click();  // waits, and never runs
                window->close();
                closed = true;
            }
            QTimer::singleShot(0, &scope, watch);
        };
        QTimer::singleShot(0, &scope, [&] {
            QTimer::singleShot(0, &scope, [&] { QTimer::singleShot(0, &scope, watch); });
            window->PushButton1()->click();
            cycleReturned = true;
        });
        EXPECT_EQ(guitest::execUntilQuit(20000), 0);
        EXPECT_TRUE(cycleReturned);
        EXPECT_TRUE(closed);
        // The read and the listing pass at least once each, so do the
        // records and the region order.
        if (closeIn > ReadAndListed) {
            EXPECT_GE(passes[ReadAndListed], 2);
        }
        if (closeIn > RecordsAndSearch) {
            EXPECT_GE(passes[RecordsAndSearch], 2);
        }
        // No pass of the run follows the close: only the two of leaving the
        // busy state.
        EXPECT_EQ(passesAfterClose, 2);
        EXPECT_EQ(window->conversionCycles(), before + 1);
        EXPECT_TRUE(window->textfilestring.empty());
        EXPECT_TRUE(window->EditField2()->toPlainText().isEmpty());
        EXPECT_EQ(window->ListBox1()->count(), 0);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        expectIdle();
    }
}

// ---- the open dialog and the about box ---------------------------------------

TEST_F(WindowWork, OpenDialogStartsInDocumentsAndMatchesExsInAnyCase) {
    // The documents folder where it exists, as the desktop's user-dirs name
    // it (else "Documents"), and the home folder where it does not; never a
    // file name typed in.
    struct Case {
        const char* what;
        const char* userDirs;  // the documents line of user-dirs.dirs; nullptr none
        const char* made;      // the folder made in the home folder; nullptr none
        const char* start;     // where the dialog starts, in the home folder ("" the home folder)
    };
    const Case cases[] = {
        {"Documents", nullptr, "Documents", "Documents"},
        {"no Documents", nullptr, nullptr, ""},
        {"user-dirs name one", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "Papers", "Papers"},
        {"user-dirs name one that is missing", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "Documents", ""},
    };
    QString startFolder, fileName;
    hand.openDialog = [&](QFileDialog* d) {
        startFolder = d->directory().absolutePath();
        auto* nameField = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        fileName = nameField ? nameField->text() : QStringLiteral("(no file name field)");
        d->reject();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const exstest::TempDir homeDir;
        const std::string& home = homeDir.path();
        const exstest::ScopedEnv env{{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}};
        if (c.userDirs) homeDir.write(".config/user-dirs.dirs", c.userDirs);
        if (c.made) homeDir.mkdir(c.made);
        startFolder = fileName = QStringLiteral("(no dialog)");
        window->LoadButton()->click();
        EXPECT_EQ(startFolder.toStdString(), *c.start ? home + "/" + c.start : home);
        EXPECT_EQ(fileName.toStdString(), "");
    }

    const exstest::ScopedEnv home{{"HOME", dir.path()}};
    dir.mkdir("Documents");
    const QStringList exs = {"B.EXS", "a.exs", "c.Exs"};
    QStringList shown;
    QString title;
    hand.openDialog = [&](QFileDialog* d) {
        title = d->windowTitle();
        startFolder = d->directory().absolutePath();
        d->setDirectory(QString::fromStdString(dir.path()));
        auto* model = d->findChild<QFileSystemModel*>();
        const QModelIndex root = model->index(QString::fromStdString(dir.path()));
        // The files the dialog offers, once it has read the folder (it
        // reads in a thread of its own).
        const auto offered = [&] {
            QStringList files;
            for (int i = 0; i < model->rowCount(root); ++i) {
                const QModelIndex index = model->index(i, 0, root);
                if (!model->isDir(index) && model->flags(index).testFlag(Qt::ItemIsEnabled))
                    files << model->fileName(index);
            }
            files.sort();
            return files;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return offered() == exs; }, 20000));
        shown = offered();
        d->reject();
    };
    for (const char* name : {"a.exs", "B.EXS", "c.Exs", "d.sfz", "e.txt"}) dir.write(name, "");
    window->LoadButton()->click();
    EXPECT_EQ(title, QStringLiteral("Select a EXS24 file"));
    EXPECT_EQ(startFolder, QString::fromStdString(dir / "Documents"));
    EXPECT_EQ(shown, exs);
}

TEST_F(WindowWork, OpenDialogChoiceOrCancelRunsTheCycle) {
    const std::string piano = instrument("Piano.EXS");
    struct Case {
        const char* what;
        bool choose;
        bool currentBefore;
        std::string currentAfter;
        bool loadDefaultAfter;
    };
    const Case cases[] = {
        {"cancel with none current", false, false, "", true},
        {"choice", true, false, piano, false},
        // The conversion of the current instrument takes the default role.
        {"cancel converts the current one again", false, true, piano, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.currentBefore) application->globalfolderitem.reset();
        window->LoadButton()->setDefault(true);
        window->btn_AutoQuit()->setChecked(true);
        hand.openDialog = [&](QFileDialog* d) {
            if (!c.choose) return d->reject();
            d->selectFile(QString::fromStdString(piano));
            static_cast<QDialog*>(d)->accept();
        };
        const int cycles = window->conversionCycles();
        const int dialogs = hand.count("open dialog");
        window->LoadButton()->click();
        EXPECT_EQ(hand.count("open dialog"), dialogs + 1);
        EXPECT_EQ(window->conversionCycles(), cycles + 1);
        EXPECT_EQ(current(), c.currentAfter);
        EXPECT_EQ(window->LoadButton()->isDefault(), c.loadDefaultAfter);
        EXPECT_TRUE(window->btn_AutoQuit()->isChecked());
        if (!c.currentAfter.empty()) expectShowsEngineResult(designOptions());
        expectIdle();
    }
}

// A file name in a message shows as the characters it is made of, never as
// markup: bold text or a link.
TEST_F(WindowWork, NamesInMessagesArePlainText) {
    // (A file name holds no "/": "<b>x</b>.exs" would name a folder "<b>x<".)
    for (const char* name : {"<b>x<br>.exs", "<a href=\"#y\">y<a>.exs"}) {
        SCOPED_TRACE(name);
        const std::string path = instrument(name, 200);
        drop({path});
        ASSERT_GT(window->textfilestring.size(), 4096u);
        const std::size_t before = hand.seen.size();
        {
            exstest::FileSizeLimit limit(4096);
            window->btn_Export()->click();
        }
        ASSERT_EQ(hand.seen.size(), before + 1);
        const auto& seen = hand.seen.back();
        const std::string base = std::string(name).substr(0, std::string(name).size() - 4);
        EXPECT_TRUE(seen.text.contains(QString::fromStdString("\"" + base + ".sfz\""))) << seen.text.toStdString();
        EXPECT_EQ(seen.format, Qt::PlainText);
    }
}

TEST_F(WindowWork, AboutButtonShowsTheBoxWithTheNameAndVersion) {
    window->btnAbout()->click();
    EXPECT_EQ(hand.texts("about box"), std::vector<QString>{QString::fromStdString(application->strAppNameAndVersion)});
    EXPECT_EQ(wndwAboutBox::openInstance(), nullptr);
}

// ---- opening with an instrument handed over ----------------------------------

// What the main window showed at each change of its title and when it was
// shown: the title and the conversion cycles run so far.
class OpeningWatch : public QObject {
public:
    struct Step {
        QEvent::Type type;
        QString title;
        int cycles;
        bool operator==(const Step&) const = default;
        friend void PrintTo(const Step& s, std::ostream* out) {
            *out << s.type << " \"" << s.title.toStdString() << "\" " << s.cycles;
        }
    };
    OpeningWatch() { qApp->installEventFilter(this); }
    std::vector<Step> steps;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* window = qobject_cast<ui::Window1*>(watched);
        if (window && (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::Show))
            steps.push_back({event->type(), window->windowTitle(), window->conversionCycles()});
        return false;
    }
};

// The opening handler runs in full inside the accessor, on the built window:
// the instrument is converted before the accessor hands the window out
// (nothing is left queued), and the open-document event then shows the
// window and sets its title.
TEST(WindowOpening, InstrumentHandedOverAtLaunchIsConvertedWhileTheWindowOpens) {
    exstest::TempDir dir;
    dir.write("C3.wav", "RIFF");
    // A loop tune: the conversion's message box marks the middle of the run.
    const std::string piano = dir.write("Piano.exs", instrumentBytes(dir.path(), 3, 5));
    app::FileTypes::Initialize();
    {
        app::App application;
        ModalHand hand;
        OpeningWatch watch;
        ui::Window1* seenDuringTheRun = nullptr;
        hand.onMessage = [&](QMessageBox*) {
            seenDuringTheRun = ui::Window1::shared();
            seenDuringTheRun->setWindowTitle(QStringLiteral("converting"));
        };
        application.Event_OpenDocument(platform::FileItem::fromPath(piano));
        ui::Window1* window = ui::Window1::existing();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(seenDuringTheRun, window);
        EXPECT_EQ(hand.messages().size(), 1u);
        EXPECT_EQ(window->conversionCycles(), 1);
        const QString title = QString::fromStdString(application.strAppNameAndVersion);
        const std::vector<OpeningWatch::Step> expected = {
            {QEvent::WindowTitleChange, QString::fromUtf8(ui::window1::kDesign.title), 0},  // built
            {QEvent::WindowTitleChange, title, 0},                                          // the opening handler
            {QEvent::WindowTitleChange, QStringLiteral("converting"), 1},                   // inside its conversion
            {QEvent::Show, QStringLiteral("converting"), 1},                                // the document event
            {QEvent::WindowTitleChange, title, 1},
        };
        EXPECT_EQ(watch.steps, expected);
        conversion::ConversionOptions o;
        o.appNameAndVersion = application.strAppNameAndVersion;
        const auto r = conversion::DoTheConversion(piano, o);
        EXPECT_EQ(window->textfilestring, r.sfzText);
        EXPECT_EQ(rowsOf(window->ListBox1()), r.listingLines);
        EXPECT_EQ(window->FileName()->text(), QStringLiteral("Piano.exs"));
        EXPECT_EQ(dlgModalWait::openInstance(), nullptr);
        delete window;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The wait window (and the loop-tune message) of the conversion at opening
// close before the main window is shown; the application must go on running.
TEST(WindowOpening, InstrumentHandedOverAtLaunchKeepsTheApplicationRunning) {
    for (const std::int8_t loopTune : {std::int8_t{0}, std::int8_t{5}}) {
        SCOPED_TRACE(loopTune);
        exstest::TempDir dir;
        dir.write("C3.wav", "RIFF");
        const std::string piano = dir.write("Piano.exs", instrumentBytes(dir.path(), 3, loopTune));
        app::FileTypes::Initialize();
        {
            app::App application;
            ModalHand hand;
            constexpr int kStillRunning = 7;
            QTimer::singleShot(0, [&] { app::dispatchDocuments({piano}); });
            QTimer::singleShot(300, [] { QCoreApplication::exit(kStillRunning); });
            EXPECT_EQ(QApplication::exec(), kStillRunning);
            EXPECT_EQ(hand.messages().size(), loopTune != 0 ? 1u : 0u);
            ui::Window1* window = ui::Window1::existing();
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->conversionCycles(), 1);
            delete window;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
