// The main window as built from its design: the 29 controls in tab order
// with their classes, captions, fonts and start states; their rectangles at
// the design size, wider and higher, and at the minimum height; the frame;
// the Return key and the drop acceptance.

#include "app/App.h"
#include "appshared/FileTypes.h"
#include "appshared/MenuBar1.h"
#include "support/TempDir.h"
#include "ui/main_window/Window1.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "main_window_fixture.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Each test first gets the window from the base fixture, then a timer repeating every 5 ms that
// rejects any modal file dialog; it fires within the dialog's own event loop, so a click that
// opens one cannot block the test. The timer is a member, so it stops with the fixture.
class MainWindowLayout : public guitest::MainWindowFixture {
protected:
    void SetUp() override {
        guitest::MainWindowFixture::SetUp();
        QObject::connect(&cancelOpenDialog, &QTimer::timeout, [] {
            // qobject_cast yields null when no modal widget is up or it is no file dialog, so the
            // tick then does nothing.
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) dialog->reject();
        });
        cancelOpenDialog.start(5);
    }
    // Resizes the window so that its content area gets `content`.
    void resizeContent(QSize content) { window->resize(content + (window->size() - window->surface()->size())); }

    // "Load EXS" opens the modal open dialog: cancel it whenever it comes up.
    QTimer cancelOpenDialog;
};

// The text a row's caption column is compared with: button or label text, line-edit text or a
// view's plain text; any other widget, such as a separator frame, gives an empty string, as its
// row expects.
QString captionOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* t = qobject_cast<const ui::PlainTextView*>(w)) return t->toPlainText();
    return {};
}

// NoTick marks controls that are not checkable buttons; only the other two values lead to an
// isChecked check.
enum Tick { NoTick, Unticked, Ticked };

// One control of the design, in tab order. pixelSize 0 skips every font check, a null family means
// the system font's family, and accessor must return the same widget as the surface's list.
struct ControlRow {
    const char* name;
    const char* qtClass;
    const char* caption;
    int pixelSize;  // 0: no font of its own
    bool bold;
    bool enabled;
    Tick tick;
    bool isDefault;
    std::function<QWidget*(ui::Window1&)> accessor;
    const char* family = nullptr;  // nullptr: the system font
};

// Builds an accessor that calls the window's getter of that name and returns the result as a
// QWidget.
#define ACC(Name) [](ui::Window1& w) -> QWidget* { return w.Name(); }

// 29 rows in tab order; the test asserts that the surface lists exactly as many controls.
const ControlRow kControls[] = {
    {"FileName", "ui::DisplayField", "", 12, true, false, NoTick, false, ACC(FileName)},
    {"ListBox1", "ui::ListBox", "", 10, false, true, NoTick, false, ACC(ListBox1)},
    {"EditField2", "ui::PlainTextView", "", 10, false, true, NoTick, false, ACC(EditField2)},
    {"StaticText1", "QLabel", "EXS Mapping", 12, false, true, NoTick, false, ACC(StaticText1)},
    {"StaticText2", "QLabel", "SFZ Mapping Preview", 12, false, true, NoTick, false, ACC(StaticText2)},
    {"CheckBoxLoopInfos", "QCheckBox", "Include loop info", 12, false, true, Ticked, false, ACC(CheckBoxLoopInfos)},
    // The opening handler replaces the design caption.
    // Drawn narrow, so that its caption with a count fits.
    {"chkBoxCopySFZSamples", "QCheckBox", "Copy Samples to SFZ-Directory", 12, false, false, Unticked, false,
     ACC(chkBoxCopySFZSamples), "Liberation Sans Narrow"},
    {"LoadButton", "QPushButton", "Load EXS", 12, true, true, NoTick, true, ACC(LoadButton)},
    {"btn_Export", "QPushButton", "Export SFZ", 12, true, true, NoTick, false, ACC(btn_Export)},
    {"btnAbout", "QPushButton", "About", 12, false, true, NoTick, false, ACC(btnAbout)},
    {"btn_AutoQuit", "QCheckBox", "Quit after export...", 12, false, true, Unticked, false, ACC(btn_AutoQuit)},
    {"Separator1", "QFrame", "", 0, false, true, NoTick, false, ACC(Separator1)},
    {"lstBoxFileList", "ui::ListBox", "", 12, false, true, NoTick, false, ACC(lstBoxFileList)},
    {"StaticText3", "QLabel", "List View", 12, false, true, NoTick, false, ACC(StaticText3)},
    {"btn_Prev", "QPushButton", "Previous", 12, false, true, NoTick, false, ACC(btn_Prev)},
    {"btn_Next", "QPushButton", "Next", 12, false, true, NoTick, false, ACC(btn_Next)},
    {"btnIgnoreConvertedFiles", "QCheckBox", "Hide converted files", 12, false, true, Unticked, false,
     ACC(btnIgnoreConvertedFiles)},
    {"Separator2", "QFrame", "", 0, false, true, NoTick, false, ACC(Separator2)},
    {"RadioButton1", "QRadioButton", "...no path offset", 12, false, true, Unticked, false, ACC(RadioButton1)},
    {"RadioButton2", "QRadioButton", "...top folder", 12, false, true, Ticked, false, ACC(RadioButton2)},
    {"RadioButton3", "QRadioButton", "...full path", 12, false, true, Unticked, false, ACC(RadioButton3)},
    {"EditField1", "ui::DisplayField", "", 12, false, false, NoTick, false, ACC(EditField1)},
    {"EditField3", "ui::DisplayField", "", 12, false, false, NoTick, false, ACC(EditField3)},
    {"StaticText4", "QLabel", "", 12, false, true, NoTick, false, ACC(StaticText4)},
    {"RadioButton4", "QRadioButton", "...free text", 12, false, true, Unticked, false, ACC(RadioButton4)},
    {"EditField4", "QLineEdit", "", 12, false, true, NoTick, false, ACC(EditField4)},
    {"PushButton1", "QPushButton", "refresh", 12, false, true, NoTick, false, ACC(PushButton1)},
    {"CheckBoxCopySFZToClipboard", "QCheckBox", "Copy to clipboard", 12, false, true, Ticked, false,
     ACC(CheckBoxCopySFZToClipboard)},
    {"CheckBoxUsePitchKeycenter", "QCheckBox", "Use pitch_keycenter=", 12, false, true, Ticked, false,
     ACC(CheckBoxUsePitchKeycenter)},
};

TEST_F(MainWindowLayout, ControlsInTabOrderWithTheirDesign) {
    const auto& controls = window->surface()->controls();
    // Asserted, so the loop can index both lists side by side.
    ASSERT_EQ(controls.size(), std::size(kControls));
    const QString systemFamily = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlRow& row = kControls[i];
        const QWidget* w = controls[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(w->objectName(), QString::fromUtf8(row.name));
        EXPECT_STREQ(w->metaObject()->className(), row.qtClass);
        // The named getter and the control list must agree on the widget.
        EXPECT_EQ(row.accessor(*window), w);
        EXPECT_EQ(captionOf(w), QString::fromUtf8(row.caption));
        if (row.pixelSize) {
            EXPECT_EQ(w->font().pixelSize(), row.pixelSize);
            EXPECT_EQ(w->font().bold(), row.bold);
            // Without a family of its own a control uses the system font's family.
            EXPECT_EQ(w->font().family(), row.family ? QString::fromUtf8(row.family) : systemFamily);
            if (row.family) {
                // QFontInfo reports the family actually matched, so equality shows the named font
                // is present and not replaced by another.
                EXPECT_EQ(QFontInfo(w->font()).family(), w->font().family());  // installed
            }
        }
        EXPECT_EQ(w->isEnabled(), row.enabled);
        EXPECT_TRUE(w->isVisible());
        if (row.tick != NoTick) {
            // Rows with a tick are check boxes or radio buttons, so the cast is not null.
            EXPECT_EQ(qobject_cast<const QAbstractButton*>(w)->isChecked(), row.tick == Ticked);
        }
        // Only LoadButton is the default by design; the other push buttons must not be.
        if (auto* b = qobject_cast<const QPushButton*>(w)) {
            EXPECT_EQ(b->isDefault(), row.isDefault);
        }
    }
    // Read-only views, the editable free-text field, empty lists. The
    // fields that only show a value take no focus.
    EXPECT_TRUE(window->EditField2()->isReadOnly());
    EXPECT_TRUE(window->EditField1()->isReadOnly());
    EXPECT_TRUE(window->EditField3()->isReadOnly());
    EXPECT_FALSE(window->EditField4()->isReadOnly());
    EXPECT_TRUE(window->FileName()->isReadOnly());
    for (const QWidget* shown : {window->FileName(), window->EditField1(), window->EditField3()})
        EXPECT_EQ(shown->focusPolicy(), Qt::NoFocus) << shown->objectName().toStdString();
    EXPECT_EQ(window->ListBox1()->count(), 0);
    EXPECT_EQ(window->lstBoxFileList()->count(), 0);
    // The window's own properties start empty.
    EXPECT_TRUE(window->textfilestring.empty());
    EXPECT_TRUE(window->ListeMitSamples.empty());
    EXPECT_TRUE(window->fllist_PreviousFilename.empty());
    EXPECT_TRUE(window->fllist_NextFilename.empty());
}

TEST_F(MainWindowLayout, TabKeyFollowsTheDesignOrder) {
    // The focus chain visits the controls in tab order (inner parts of a
    // control, such as a list's viewport, follow their control).
    const auto& controls = window->surface()->controls();
    std::vector<QWidget*> visited;
    QWidget* w = controls.front();
    // Walks the circular focus chain from the first control, adding each control the first time it
    // appears and skipping inner widgets and repeats; 500 steps bound the walk if some control is
    // never reached, and the comparison then fails.
    for (int steps = 0; steps < 500 && visited.size() < controls.size(); ++steps, w = w->nextInFocusChain()) {
        if (std::find(controls.begin(), controls.end(), w) != controls.end() &&
            std::find(visited.begin(), visited.end(), w) == visited.end())
            visited.push_back(w);
    }
    // Equal only if every control was met, in list order.
    EXPECT_EQ(visited, controls);
}

// A plain rectangle for the tables, turned into a QRect for comparison.
struct Rect {
    int x, y, w, h;
};

// A control's rectangle at each of the three content sizes.
struct GeometryRow {
    const char* name;
    Rect design;     // 876 x 595
    Rect larger;     // 976 x 695
    Rect minHeight;  // 876 x 500
};

// Rows follow their locks: FileName grows 100 wider with the window, CheckBoxLoopInfos moves from
// y 417 down to 517 and up to 322, and the stretching EditField2 goes from 168 high to 268, and to
// 168 - 95 = 73 when the content is 95 lower at height 500.
const GeometryRow kGeometry[] = {
    {"FileName", {20, 15, 459, 23}, {20, 15, 559, 23}, {20, 15, 459, 23}},
    {"ListBox1", {20, 60, 577, 163}, {20, 60, 677, 163}, {20, 60, 577, 163}},
    {"EditField2", {20, 244, 577, 168}, {20, 244, 677, 268}, {20, 244, 577, 73}},
    {"StaticText1", {20, 45, 100, 15}, {20, 45, 100, 15}, {20, 45, 100, 15}},
    {"StaticText2", {20, 229, 200, 15}, {20, 229, 200, 15}, {20, 229, 200, 15}},
    {"CheckBoxLoopInfos", {20, 417, 120, 20}, {20, 517, 120, 20}, {20, 322, 120, 20}},
    // Reaches to StaticText4, wider than the design's 267.
    {"chkBoxCopySFZSamples", {152, 490, 293, 20}, {152, 590, 393, 20}, {152, 395, 293, 20}},
    {"LoadButton", {491, 15, 106, 22}, {591, 15, 106, 22}, {491, 15, 106, 22}},
    {"btn_Export", {20, 440, 510, 22}, {20, 540, 610, 22}, {20, 345, 510, 22}},
    {"btnAbout", {542, 440, 55, 22}, {642, 540, 55, 22}, {542, 345, 55, 22}},
    {"btn_AutoQuit", {456, 417, 137, 20}, {556, 517, 137, 20}, {456, 322, 137, 20}},
    {"Separator1", {609, 15, 2, 451}, {709, 15, 2, 551}, {609, 15, 2, 356}},
    {"lstBoxFileList", {623, 36, 240, 376}, {723, 36, 240, 476}, {623, 36, 240, 281}},
    {"StaticText3", {623, 15, 141, 19}, {723, 15, 141, 19}, {623, 15, 141, 19}},
    {"btn_Prev", {623, 440, 103, 22}, {723, 540, 103, 22}, {623, 345, 103, 22}},
    {"btn_Next", {760, 440, 103, 22}, {860, 540, 103, 22}, {760, 345, 103, 22}},
    {"btnIgnoreConvertedFiles", {623, 416, 199, 20}, {723, 516, 199, 20}, {623, 321, 199, 20}},
    {"Separator2", {20, 477, 843, 1}, {20, 577, 943, 1}, {20, 382, 843, 1}},
    {"RadioButton1", {20, 490, 120, 20}, {20, 590, 120, 20}, {20, 395, 120, 20}},
    {"RadioButton2", {20, 514, 130, 20}, {20, 614, 130, 20}, {20, 419, 130, 20}},
    {"RadioButton3", {20, 538, 130, 20}, {20, 638, 130, 20}, {20, 443, 130, 20}},
    {"EditField1", {151, 514, 712, 22}, {151, 614, 812, 22}, {151, 419, 712, 22}},
    {"EditField3", {151, 538, 712, 22}, {151, 638, 812, 22}, {151, 443, 712, 22}},
    {"StaticText4", {445, 490, 418, 20}, {545, 590, 418, 20}, {445, 395, 418, 20}},
    {"RadioButton4", {20, 562, 130, 20}, {20, 662, 130, 20}, {20, 467, 130, 20}},
    {"EditField4", {151, 562, 629, 22}, {151, 662, 729, 22}, {151, 467, 629, 22}},
    {"PushButton1", {787, 562, 76, 22}, {887, 662, 76, 22}, {787, 467, 76, 22}},
    {"CheckBoxCopySFZToClipboard", {152, 417, 132, 20}, {152, 517, 132, 20}, {152, 322, 132, 20}},
    {"CheckBoxUsePitchKeycenter", {296, 417, 148, 20}, {296, 517, 148, 20}, {296, 322, 148, 20}},
};

TEST_F(MainWindowLayout, ControlsFollowTheirLocksOnResize) {
    // One step of the resize sequence: the size asked for, the content size expected and a member
    // pointer to the matching column of kGeometry.
    struct Size {
        const char* label;
        QSize asked, content;
        Rect GeometryRow::*rect;
    };
    // 700 by 300 is below the 876 by 500 minimum, so the content clamps to it; the last step shows
    // that growing back restores the design rectangles.
    const Size sizes[] = {
        {"design size", {876, 595}, {876, 595}, &GeometryRow::design},
        {"100 wider and higher", {976, 695}, {976, 695}, &GeometryRow::larger},
        {"smaller than the minimum", {700, 300}, {876, 500}, &GeometryRow::minHeight},
        {"back to the design size", {876, 595}, {876, 595}, &GeometryRow::design},
    };
    // Starts at the design size, so the first step checks the layout as built.
    ASSERT_EQ(window->surface()->size(), QSize(876, 595));
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.label);
        // resizeContent adds the difference between window and surface, such as the menu bar, to
        // the size asked for.
        resizeContent(s.asked);
        ASSERT_EQ(window->surface()->size(), s.content);
        for (const GeometryRow& row : kGeometry) {
            SCOPED_TRACE(row.name);
            // row.*(s.rect) picks this step's column.
            const Rect r = row.*(s.rect);
            QWidget* control = window->surface()->control(row.name);
            EXPECT_EQ(control->geometry(), QRect(r.x, r.y, r.w, r.h));
            // A click at its centre reaches it: the invisible group of the
            // sample-path buttons covers no other control.
            QWidget* hit = window->surface()->childAt(QRect(r.x, r.y, r.w, r.h).center());
            // An inner child of the control also counts as reaching it; a null hit fails and is
            // reported as nothing.
            EXPECT_TRUE(hit == control || control->isAncestorOf(hit))
                << "reached " << (hit ? hit->objectName().toStdString() : "nothing");
        }
    }
}

TEST_F(MainWindowLayout, FrameTitleLimitsAndMenuBar) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvel 1.1.9 - Beta v13 (Linux)"));
    // The minimum equals the 876 by 500 content that the resize test clamps to.
    EXPECT_EQ(window->surface()->minimumSize(), QSize(876, 500));
    EXPECT_EQ(window->surface()->maximumSize(), QSize(32000, 32000));
    EXPECT_TRUE(window->windowFlags() & Qt::Window);
    EXPECT_TRUE(window->menuBar()->isVisible());
    // The window shows the shared menu bar's two top menus.
    const auto actions = window->menuBar()->actions();
    // Asserted, so the two indexed checks below stay in range.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->objectName(), QStringLiteral("FileMenu"));
    EXPECT_EQ(actions[1]->objectName(), QStringLiteral("SettingsMenu"));
    EXPECT_TRUE(window->acceptDrops());
    EXPECT_EQ(window->acceptedFileType(), "EXS-Sampler-Files");
}

TEST_F(MainWindowLayout, MenuShortcutsReachTheirEntriesFromTheWindow) {
    // The window is made active and waited for, so its shortcuts are live before keys are sent.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const std::pair<const char*, QKeyCombination> cases[] = {
        {"FileOpenEXS24file", Qt::CTRL | Qt::Key_O},
        {"FileLoadnextfile", Qt::CTRL | Qt::SHIFT | Qt::Key_N},
        {"SettingsQuitafterexport", Qt::CTRL | Qt::SHIFT | Qt::Key_Q},
        {"SettingsHideconvertedfiles", Qt::CTRL | Qt::SHIFT | Qt::Key_H},
    };
    for (const auto& [name, keys] : cases) {
        SCOPED_TRACE(name);
        // A fresh spy per shortcut, on the shared menu bar's action of that name, so each count
        // starts at zero.
        QSignalSpy triggered(app::MenuBar1::shared()->lookup(QString::fromUtf8(name)), &QAction::triggered);
        // Sent to the editable free-text field, so the shortcut must reach its entry even with
        // focus in a text field.
        QTest::keyClick(window->EditField4(), keys.key(), keys.keyboardModifiers());
        // Exactly once: neither missed nor fired twice.
        EXPECT_EQ(triggered.count(), 1);
    }
}

TEST_F(MainWindowLayout, ReturnPressesTheCurrentDefaultButton) {
    // The button to make default, whether to disable it afterwards, and the button expected to
    // take the presses.
    struct Case {
        const char* label;
        const char* defaultButton;  // nullptr: none
        bool disable;
        const char* pressed;  // nullptr: none
    };
    const Case cases[] = {
        {"Load EXS by design", "LoadButton", false, "LoadButton"},
        {"Export SFZ once it is the default", "btn_Export", false, "btn_Export"},
        {"a disabled default button", "btn_Export", true, nullptr},
        {"no default button", nullptr, false, nullptr},
    };
    const char* buttons[] = {"LoadButton", "btn_Export", "btnAbout", "btn_Prev", "btn_Next", "PushButton1"};
    // Every push button is enabled and made default or not afresh for each case, so nothing leaks
    // from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const char* name : buttons) {
            auto* b = window->surface()->controlAs<QPushButton>(name);
            b->setEnabled(true);
            b->setDefault(c.defaultButton && std::string(name) == c.defaultButton);
            // Only the default button is disabled, and only in the disabled case.
            if (b->isDefault() && c.disable) b->setEnabled(false);
            spies.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
        }
        // From the free-text field, from a check box and from the list.
        QTest::keyClick(window->EditField4(), Qt::Key_Return);
        QTest::keyClick(window->CheckBoxLoopInfos(), Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(window->lstBoxFileList(), Qt::Key_Return);
        for (std::size_t i = 0; i < std::size(buttons); ++i) {
            const bool expected = c.pressed && std::string(buttons[i]) == c.pressed;
            // Three key clicks mean three presses of the expected button; every other button, and
            // every button when none is expected, must see none.
            EXPECT_EQ(spies[i]->count(), expected ? 3 : 0) << buttons[i];
        }
    }
}

TEST_F(MainWindowLayout, AcceptsDropsOfInstrumentFilesInAnyLetterCase) {
    exstest::TempDir dir;
    // Writes a file of that name into the temporary directory and returns its file URL as text, so
    // those cases name files that exist.
    const auto local = [&dir](const char* name) {
        return QUrl::fromLocalFile(QString::fromStdString(dir.write(name, "instrument bytes"))).toString();
    };
    struct Case {
        QString url;
        bool accepted;
    };
    // Letter case of the extension must not matter; another extension, an extra suffix, a file
    // never written and a non-local URL are refused.
    const Case cases[] = {
        {local("Piano.exs"), true},
        {local("Piano.EXS"), true},
        {local("Piano.Exs"), true},
        {local("Piano.sfz"), false},
        {local("Piano.exs.txt"), false},
        {QUrl::fromLocalFile(QString::fromStdString(dir / "Missing.exs")).toString(), false},
        {QStringLiteral("https://example.org/Piano.exs"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        QMimeData data;
        data.setUrls({QUrl(c.url)});
        // A drag entering at a point inside the window, offering a copy of the one URL.
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Cleared before sending, so any acceptance comes from the window's handling of the event.
        enter.setAccepted(false);
        QApplication::sendEvent(window, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
    }
}

}  // namespace
