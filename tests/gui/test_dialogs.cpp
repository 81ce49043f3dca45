// The wait window and the about box, with real widgets offscreen.

#include "support/Printers.h"
#include "ui/DesignTable.h"
#include "ui/dialogs/ResourcePictures.h"
#include "ui/dialogs/dlgModalWait.h"
#include "ui/dialogs/wndwAboutBox.h"

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// Destroys right now every object that asked for deletion with deleteLater, so a closed dialog is
// really gone before the next check or the next test, instead of at some later pass of the event
// loop.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The window manager's close request (title-bar button, Alt+F4): a close
// event that comes from outside the program, so Qt marks it spontaneous.
bool windowManagerClose(QWidget* w) {
    QCloseEvent event;
    // Marks the event as one from the window system, the way a title-bar close or Alt+F4 reaches a
    // widget, since a program-made close event is not spontaneous.
    QSpontaneKeyEvent::setSpontaneous(&event);
    // Straight to the widget: QCoreApplication::sendEvent would clear the mark.
    static_cast<QObject*>(w)->event(&event);
    // A close event starts out accepted, so false means the widget's close handler ignored it and
    // refused to close.
    return event.isAccepted();
}

// Lists direct children only, in the parent's child order, so widgets nested inside a control are
// left out.
std::vector<QString> namesOf(const QWidget* window) {
    std::vector<QString> names;
    for (QWidget* w : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        names.push_back(w->objectName());
    return names;
}

// The names of a window's controls, in creation order. The controls lie on
// the window's content surface, which is the window's only child.
std::vector<QString> controlNamesOf(const QWidget* window, const ui::DesignSurface* surface) {
    // Checks that the window has one direct child, the content surface, and that it fills the
    // window; EXPECT rather than ASSERT lets the control names still be returned and compared when
    // this layout check fails.
    const QList<QWidget*> children = window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_EQ(children.size(), 1);
    EXPECT_TRUE(children.value(0) == surface);
    EXPECT_EQ(surface->geometry(), window->rect());
    return namesOf(surface);
}

// Equal minimum and maximum sizes mean the window cannot be resized by the user, not only that it
// starts at this size.
void expectFixedSize(const QWidget* w, int width, int height) {
    EXPECT_EQ(w->size(), QSize(width, height));
    EXPECT_EQ(w->minimumSize(), QSize(width, height));
    EXPECT_EQ(w->maximumSize(), QSize(width, height));
}

// ---- wait window ----------------------------------------------------------

class WaitWindow : public ::testing::Test {
protected:
    // Closes any wait window a test left open and flushes deletions, so the next test's instance()
    // builds a fresh window instead of getting this one back.
    void TearDown() override {
        if (dlgModalWait* w = dlgModalWait::openInstance()) w->close();
        flushDeletes();
    }
};

TEST_F(WaitWindow, IsBuiltFromItsDesign) {
    dlgModalWait* w = dlgModalWait::instance();
    expectFixedSize(w, 446, 68);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Please wait..."));
    const Qt::WindowFlags flags = w->windowFlags();
    // No close, minimise or maximise button: the title bar offers no way to end or hide the window
    // while work runs.
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    EXPECT_EQ(controlNamesOf(w, w->surface()),
              (std::vector<QString>{"ChasingArrows1", "PleaseWaitText", "ImageWell1"}));
    ASSERT_NE(w->ChasingArrows1(), nullptr);
    ASSERT_NE(w->PleaseWaitText(), nullptr);
    ASSERT_NE(w->ImageWell1(), nullptr);
    EXPECT_EQ(w->ChasingArrows1()->geometry(), QRect(364, 26, 48, 16));
    EXPECT_EQ(w->PleaseWaitText()->geometry(), QRect(106, 20, 246, 28));
    EXPECT_EQ(w->ImageWell1()->geometry(), QRect(30, 2, 64, 64));
    EXPECT_EQ(w->ChasingArrows1()->maximum(), 0);  // busy, no amount

    QLabel* text = w->PleaseWaitText();
    EXPECT_EQ(text->text(), QStringLiteral("Please wait... Quorvel is working..."));
    EXPECT_EQ(text->font().pixelSize(), 12);
    EXPECT_FALSE(text->font().bold());
    EXPECT_FALSE(text->wordWrap());
    EXPECT_TRUE(text->alignment() & Qt::AlignLeft);
    EXPECT_EQ(text->textInteractionFlags(), Qt::NoTextInteraction);

    // An equal cache key means the label shows the shared picture rather than its own copy.
    EXPECT_EQ(w->ImageWell1()->pixmap().cacheKey(), dialogs::quorvel_64_64().cacheKey());
    // Two null pixmaps would also give equal cache keys, so this makes sure the shared picture
    // really loaded.
    EXPECT_FALSE(w->ImageWell1()->pixmap().isNull());
    EXPECT_EQ(w->ImageWell1()->frameShadow(), QFrame::Sunken);
    // The accessors find the same controls at every call.
    EXPECT_EQ(w->PleaseWaitText(), w->PleaseWaitText());
}

TEST_F(WaitWindow, ShowsWithoutBlockingAndOnlyOnce) {
    dlgModalWait* w = dlgModalWait::instance();
    w->show();  // returns at once
    EXPECT_TRUE(w->isVisible());
    // It keeps no input from the other windows while the work runs.
    EXPECT_FALSE(w->isModal());
    // No modal widget at all, so the other windows still take input while the wait window is up.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // While the window is open, instance() hands back the same object; a second show must not add
    // another window.
    EXPECT_EQ(dlgModalWait::instance(), w);
    dlgModalWait::instance()->show();
    int shown = 0;
    // Counts visible wait windows among all top-level widgets, which would catch a second one
    // built by the repeated fetch.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<dlgModalWait*>(top) && top->isVisible()) ++shown;
    EXPECT_EQ(shown, 1);
}

// Beside its window on screen the wait window takes no keys and refuses to
// close. Built while its window is not on screen yet (a launch), it is the
// program's only window: it takes the keyboard focus, and the window
// manager's close request, refused all the same, ends the program as "Exit"
// does (the application's quit).
TEST_F(WaitWindow, EscapeAndWindowManagerDoNotCloseIt) {
    QWidget main;
    main.show();
    // First beside a shown main window, then with it hidden, as during a launch; the window from
    // the first pass is closed and flushed before the second fetch.
    for (const bool mainShown : {true, false}) {
        SCOPED_TRACE(mainShown);
        main.setVisible(mainShown);
        QPointer<dlgModalWait> w = dlgModalWait::instance(&main);
        EXPECT_EQ(w->standsAlone(), !mainShown);
        // Beside a shown window it comes up without taking activation or focus; alone it takes
        // both.
        EXPECT_EQ(w->testAttribute(Qt::WA_ShowWithoutActivating), mainShown);
        EXPECT_EQ(bool(w->windowFlags() & Qt::WindowDoesNotAcceptFocus), mainShown);
        w->show();
        // Escape must not close it, whichever case applies.
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        bool accepted = true;
        // Sent from a zero timer so the close request arrives while exec below is running, and any
        // quit it causes ends that loop.
        QTimer::singleShot(0, [&] { accepted = windowManagerClose(w); });
        QTimer rescue;
        rescue.setSingleShot(true);
        // The rescue ends the loop with 42 if nothing else does: after 300 ms where no quit is
        // expected, and after 20 s as a last resort where one is.
        QObject::connect(&rescue, &QTimer::timeout, [] { QCoreApplication::exit(42); });
        rescue.start(mainShown ? 300 : 20000);
        // Exec returns 0 when the application's quit ended the loop, 42 when the rescue did; only
        // the standalone window's close request may quit.
        EXPECT_EQ(QApplication::exec(), mainShown ? 42 : 0) << "the close request quit the application or not";
        EXPECT_FALSE(accepted);
        flushDeletes();
        if (mainShown) {
            // Beside its shown window the refused close leaves it the open instance, still
            // visible.
            ASSERT_EQ(dlgModalWait::openInstance(), w);
            EXPECT_TRUE(w->isVisible());
        }
        // The QPointer is null if the quit already closed and deleted the window, so it is only
        // closed when still there.
        if (w) w->close();  // (the application's quit closes its windows)
        flushDeletes();
    }
}

// A closed window is deleted by the next fetch, which builds another, or
// else once the program is idle; never by the close itself (inside a click).
TEST_F(WaitWindow, CloseEndsItAndNextFetchBuildsAnother) {
    QPointer<dlgModalWait> first = dlgModalWait::instance();
    first->show();
    // Closing hides the window and at once stops it being the open instance, though the object
    // itself lives on.
    first->close();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(dlgModalWait::openInstance(), nullptr);
    // Even after deferred deletes are flushed the closed window still exists, held as the closed
    // instance.
    flushDeletes();
    ASSERT_FALSE(first.isNull()) << "deleted by its close";
    EXPECT_EQ(dlgModalWait::closedInstance(), first);

    // This fetch deletes the closed window before it builds the new one, which gets the design's
    // text and shared picture again.
    dlgModalWait* second = dlgModalWait::instance();
    EXPECT_TRUE(first.isNull()) << "the closed one was not deleted first";
    EXPECT_EQ(dlgModalWait::closedInstance(), nullptr);
    EXPECT_EQ(second->PleaseWaitText()->text(), QStringLiteral("Please wait... Quorvel is working..."));
    EXPECT_EQ(second->ImageWell1()->pixmap().cacheKey(), dialogs::quorvel_64_64().cacheKey());
}

TEST_F(WaitWindow, CloseWithoutShowLeavesNoWindowOnceIdle) {
    QPointer<dlgModalWait> w = dlgModalWait::instance();
    w->close();
    EXPECT_EQ(dlgModalWait::openInstance(), nullptr);
    // Runs the event loop for up to 2 s until the never-shown, closed window has been deleted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 2000));
    EXPECT_EQ(dlgModalWait::closedInstance(), nullptr);
}

// ---- about box -------------------------------------------------------------

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed name and version string, so tests can check the title the box shows.
        wndwAboutBox::setNameAndVersionSource([] { return QStringLiteral("Quorvel 1.2.3 - Beta v4 (Linux)"); });
        // Records each address the box asks to open, so tests can count and compare them.
        wndwAboutBox::setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
    }
    void TearDown() override {
        if (wndwAboutBox* box = wndwAboutBox::openInstance()) box->close();
        flushDeletes();
        // Cleared after the box is gone, because the opener captures this fixture, which is
        // destroyed after the test.
        wndwAboutBox::setNameAndVersionSource({});
        wndwAboutBox::setUrlOpener({});
    }

    // Opens the box modally and runs `interaction` inside its modal loop. A
    // box that is still open after a while is closed so the test ends.
    void runModal(const std::function<void(wndwAboutBox*)>& interaction) {
        // The same object the test may already hold, since instance() gives back one box while it
        // exists.
        wndwAboutBox* box = wndwAboutBox::instance();
        // A zero timer fires only once ShowModal's loop runs, so the box is already modal and
        // shown when these are read; the box as context drops the call if the box is deleted
        // first.
        QTimer::singleShot(0, box, [this, box, interaction] {
            seenModal = QApplication::activeModalWidget() == box && box->isModal();
            seenTitle = box->StaticText1()->text();
            // Whether the Close button has the focus when the box first comes up.
            seenFocusOnClose = box->focusWidget() == box->PushButton1();
            interaction(box);
        });
        QTimer rescue;
        rescue.setSingleShot(true);
        // The rescue ends whatever box is still open after 5 s and sets timedOut, so a box that
        // ignores the interaction fails the test instead of hanging it.
        onTimeout(&rescue, box, [this] {
            timedOut = true;
            if (auto* b = wndwAboutBox::openInstance()) b->done(0);
        });
        rescue.start(5000);
        // Blocks in the box's own modal loop until the box is done.
        box->ShowModal();
        rescue.stop();
    }

    // With a context object the slot runs only while that object exists; Qt breaks the connection
    // when it is destroyed.
    static void onTimeout(QTimer* t, QObject* context, std::function<void()> f) {
        QObject::connect(t, &QTimer::timeout, context, std::move(f));
    }

    // Addresses the box asked to open, in request order.
    std::vector<QUrl> opened;
    bool seenModal = false;
    bool seenFocusOnClose = false;
    bool timedOut = false;
    QString seenTitle;
};

TEST_F(AboutBox, IsBuiltFromItsDesign) {
    wndwAboutBox* box = wndwAboutBox::instance();
    expectFixedSize(box, 354, 498);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About"));
    const Qt::WindowFlags flags = box->windowFlags();
    // Unlike the wait window, the about box offers a close button in its title bar.
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    EXPECT_EQ(controlNamesOf(box, box->surface()),
              (std::vector<QString>{"Canvas1", "StaticText1", "StaticText2", "PushButton1", "Separator1", "StaticText3",
                                    "Canvas2"}));
    const std::vector<std::pair<QWidget*, QRect>> places{
        {box->Canvas1(), {77, 233, 200, 151}},    {box->StaticText1(), {15, 7, 248, 44}},
        {box->StaticText2(), {77, 396, 200, 59}}, {box->PushButton1(), {117, 467, 120, 22}},
        {box->Separator1(), {15, 47, 243, 4}},    {box->StaticText3(), {15, 63, 324, 158}},
        {box->Canvas2(), {275, 20, 64, 64}}};
    for (const auto& [control, rect] : places) {
        ASSERT_NE(control, nullptr);
        // The control's name is printed with a failing rectangle, since the list alone does not
        // say which entry broke.
        EXPECT_EQ(control->geometry(), rect) << control->objectName().toStdString();
    }
    EXPECT_EQ(box->Separator1()->frameShape(), QFrame::HLine);
    // As the default button, Close is the one Return presses.
    EXPECT_TRUE(box->PushButton1()->isDefault());
    EXPECT_EQ(box->PushButton1()->text(), QStringLiteral("Close"));

    EXPECT_TRUE(box->StaticText1()->font().bold());
    EXPECT_EQ(box->StaticText1()->font().pixelSize(), 14);
    EXPECT_EQ(box->StaticText3()->text(),
              QStringLiteral(
                  "sample mapping converter\n\n...works with most EXS24 mkI and mkII file formats up to Logic 7.0. "
                  "Newer formats are not supported!\n\nLogic and EXS24 are trademarks of Apple Inc., registered in "
                  "the U.S. and other countries. This software Quorvel is in no way associated or affiliated with "
                  "Apple Inc.\n\nAll trademarks belong to their respective owners and are used for information only."));
    EXPECT_TRUE(box->StaticText3()->wordWrap());

    // The credits have four lines: the third is blank and the last is the web address.
    const QStringList credits = box->StaticText2()->text().split('\n');
    ASSERT_EQ(credits.size(), 4);
    EXPECT_TRUE(credits[2].isEmpty());
    EXPECT_EQ(credits[3], QStringLiteral("https://quorvel.example.org/"));
    EXPECT_TRUE(box->StaticText2()->alignment() & Qt::AlignHCenter);

    EXPECT_EQ(box->Canvas1()->pixmap().cacheKey(), dialogs::imagevx().cacheKey());
    // The picture's size matches the control's 200 by 151 geometry.
    EXPECT_EQ(box->Canvas1()->pixmap().size(), QSize(200, 151));
    EXPECT_EQ(box->Canvas2()->pixmap().cacheKey(), dialogs::quorvel_64_64().cacheKey());
    // The picture never takes focus, so the Close button keeps the focus.
    EXPECT_EQ(box->Canvas1()->focusPolicy(), Qt::NoFocus);
}

TEST_F(AboutBox, OpensModallyWithTitleAndClosesOnItsButton) {
    QPointer<wndwAboutBox> box = wndwAboutBox::instance();
    bool sameWhileOpen = false;
    runModal([&](wndwAboutBox* b) {
        // While the box is modal, instance() hands back that same box instead of building another.
        sameWhileOpen = wndwAboutBox::instance() == b;
        QTest::mouseClick(b->PushButton1(), Qt::LeftButton);
    });
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(seenModal);
    EXPECT_TRUE(sameWhileOpen);
    EXPECT_EQ(seenTitle, QStringLiteral("Quorvel 1.2.3 - Beta v4 (Linux)"));
    EXPECT_TRUE(seenFocusOnClose);
    EXPECT_TRUE(box.isNull());  // gone once the modal show returns
    EXPECT_EQ(wndwAboutBox::openInstance(), nullptr);
}

// One key press for the parameterised tests: a name for the test, the key, and where it is sent.
struct KeyCase {
    const char* what;
    Qt::Key key;
    bool toButton;  // sent to the focused Close button, else to the box
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

// Reuses the about box fixture, with its runModal and cleanup, for each key case.
class AboutBoxKeys : public AboutBox, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AboutBoxKeys, AnyKeyClosesIt) {
    runModal([](wndwAboutBox* b) {
        // Keys go either to the focused Close button or straight to the box itself; both must
        // close it.
        QWidget* target = GetParam().toButton ? static_cast<QWidget*>(b->PushButton1()) : b;
        QTest::keyClick(target, GetParam().key);
    });
    EXPECT_FALSE(timedOut) << GetParam().what;
    EXPECT_EQ(wndwAboutBox::openInstance(), nullptr);
    EXPECT_EQ(seenTitle, QStringLiteral("Quorvel 1.2.3 - Beta v4 (Linux)"));
}

// The last argument names each generated test after its case, such as
// Keys/AboutBoxKeys.AnyKeyClosesIt/Escape.
INSTANTIATE_TEST_SUITE_P(
    Keys, AboutBoxKeys,
    ::testing::Values(KeyCase{"Letter", Qt::Key_Q, true}, KeyCase{"Digit", Qt::Key_7, true},
                      KeyCase{"Escape", Qt::Key_Escape, true}, KeyCase{"Arrow", Qt::Key_Left, true},
                      KeyCase{"Return", Qt::Key_Return, true}, KeyCase{"Space", Qt::Key_Space, true},
                      KeyCase{"LetterToTheBox", Qt::Key_X, false}, KeyCase{"EscapeToTheBox", Qt::Key_Escape, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

TEST_F(AboutBox, ModifierAloneLeavesItOpen) {
    bool openAfterShift = false;
    runModal([&](wndwAboutBox* b) {
        // A lone Shift press must not close the box; the shifted letter after it must, or the
        // rescue would set timedOut.
        QTest::keyClick(b->PushButton1(), Qt::Key_Shift);
        openAfterShift = b->isVisible() && wndwAboutBox::openInstance() == b;
        QTest::keyClick(b->PushButton1(), Qt::Key_A, Qt::ShiftModifier);
    });
    EXPECT_TRUE(openAfterShift);
    EXPECT_FALSE(timedOut);
}

TEST_F(AboutBox, ClosesFromTitleBar) {
    // The window manager's close request is accepted here, so the modal loop ends without the
    // rescue.
    runModal([](wndwAboutBox* b) { windowManagerClose(b); });
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(wndwAboutBox::openInstance(), nullptr);
}

TEST_F(AboutBox, CreditsOpenWebAddressAndLeaveBoxOpen) {
    bool stillOpen = false;
    runModal([&](wndwAboutBox* b) {
        // Two points in the 200 by 59 credits label, near its top left and near its bottom right;
        // each opens the web address once.
        QTest::mouseClick(b->StaticText2(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(b->StaticText2(), Qt::LeftButton, {}, QPoint(150, 50));
        // Clicks on the notice text and the large picture must open nothing, which the count of
        // two below checks.
        QTest::mouseClick(b->StaticText3(), Qt::LeftButton);
        QTest::mouseClick(b->Canvas1(), Qt::LeftButton);
        stillOpen = b->isVisible() && wndwAboutBox::openInstance() == b;
        // click() emits the button's signal directly, without a mouse event, to end the modal
        // loop.
        b->PushButton1()->click();
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://quorvel.example.org/")));
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://quorvel.example.org/")));
}

TEST_F(AboutBox, SecondOpeningBuildsNewBoxWithTitleAndFocus) {
    runModal([](wndwAboutBox* b) { b->PushButton1()->click(); });
    // The title source is changed only after the first box has closed; the new box must show the
    // new string.
    wndwAboutBox::setNameAndVersionSource([] { return QStringLiteral("Quorvel 2.0"); });
    seenTitle.clear();
    seenFocusOnClose = false;
    // Held before the second opening so the test can see that this box, too, is deleted once its
    // modal show returns.
    QPointer<wndwAboutBox> second = wndwAboutBox::instance();
    runModal([](wndwAboutBox* b) { b->PushButton1()->click(); });
    EXPECT_EQ(seenTitle, QStringLiteral("Quorvel 2.0"));
    EXPECT_TRUE(seenFocusOnClose);
    EXPECT_TRUE(second.isNull());
}

// ---- placement -------------------------------------------------------------

// Both windows open over the active window: the wait window centred on it,
// the about box staggered from its top left corner.
// The dialogs belong to the window they are made for, wherever the focus is:
// here another window of the application is the active one.
class DialogPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        // The other window overlaps the main one and is made the active window, so the tests tell
        // the owner apart from the active window.
        main.setGeometry(200, 150, 876, 595);
        main.show();
        other.setGeometry(700, 500, 300, 200);
        other.show();
        other.activateWindow();
        // Waits for the platform to report the other window active before any dialog is built.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        ASSERT_FALSE(main.isActiveWindow());
    }
    void TearDown() override {
        if (dlgModalWait* w = dlgModalWait::openInstance()) w->close();
        if (wndwAboutBox* box = wndwAboutBox::openInstance()) box->close();
        flushDeletes();
    }
    QWidget main;
    QWidget other;
};

TEST_F(DialogPlacement, WaitWindowIsCentredOverItsWindowNotTheActiveOne) {
    dlgModalWait* w = dlgModalWait::instance(&main);
    w->show();
    EXPECT_EQ(w->parentWidget(), &main);
    // Centres of even sizes lie between two pixels: one pixel either way.
    const QPoint off = w->frameGeometry().center() - main.frameGeometry().center();
    EXPECT_LE(std::abs(off.x()), 1) << off.x();
    EXPECT_LE(std::abs(off.y()), 1) << off.y();
}

// Each wait window after a close is a new window, never the one closed: it
// comes up at its default place over where its window is now, whether the
// user moved that one or the wait window before.
TEST_F(DialogPlacement, WaitWindowAfterACloseIsANewOneAtItsDefaultPlace) {
    QWidget owner;
    owner.setGeometry(100, 80, 700, 500);
    owner.show();
    // The top left that centres a wait window on the owner's frame: with no frame decoration, the
    // owner at (100,80), 700 by 500, moved by (40,30), has centre (489,359); minus half of 446 by
    // 68, that is (266,325).
    const auto defaultPlace = [&owner](const QWidget* w) {
        return owner.frameGeometry().center() - QPoint(w->width() / 2, w->height() / 2);
    };
    QPointer<dlgModalWait> first = dlgModalWait::instance(&owner);
    first->show();
    // Lets the show take effect before the window is moved, as it would be on screen.
    QCoreApplication::processEvents();
    first->move(first->pos() + QPoint(150, 90));  // by the user
    owner.move(owner.pos() + QPoint(40, 30));
    first->close();
    EXPECT_EQ(dlgModalWait::openInstance(), nullptr);

    dlgModalWait* second = dlgModalWait::instance(&owner);
    // Fetching after a close deletes the closed window, so the user's move of it is lost with it.
    EXPECT_TRUE(first.isNull());
    // The place is set when the window is built, before it is shown, from the owner's position at
    // that moment.
    EXPECT_EQ(second->pos(), defaultPlace(second));
    second->show();
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Please wait..."));
}

TEST_F(DialogPlacement, AboutBoxIsStaggeredFromItsWindowNotTheActiveOne) {
    wndwAboutBox* box = wndwAboutBox::instance(&main);
    box->show();
    EXPECT_EQ(box->parentWidget(), &main);
    // Staggered 24 pixels right and down from the owner's top left, not from the active window's.
    EXPECT_EQ(box->pos(), main.pos() + QPoint(24, 24));
}

TEST_F(DialogPlacement, WithoutAWindowTheyTakeNoneOfTheActiveOne) {
    dlgModalWait* w = dlgModalWait::instance();
    // Without an owner both dialogs are top-level windows, even though another window is active.
    EXPECT_EQ(w->parentWidget(), nullptr);
    wndwAboutBox* box = wndwAboutBox::instance();
    EXPECT_EQ(box->parentWidget(), nullptr);
}

// ---- pictures --------------------------------------------------------------

TEST(ResourcePictures, LoadOnceAndShareOnePicture) {
    const QPixmap icon = dialogs::quorvel_64_64();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(64, 64));
    // A second call gives the same cache key: the picture is loaded once and then shared.
    EXPECT_EQ(dialogs::quorvel_64_64().cacheKey(), icon.cacheKey());
    const QPixmap about = dialogs::imagevx();
    ASSERT_FALSE(about.isNull());
    EXPECT_EQ(about.size(), QSize(200, 151));
    EXPECT_EQ(dialogs::imagevx().cacheKey(), about.cacheKey());
}

TEST(ResourcePictures, EmptyLoadIsTriedAgainUntilOneGivesAPicture) {
    int loads = 0;
    bool available = false;
    // The loader gives a null picture until available is set, and counts every call.
    dialogs::PictureItem item("icon.png", [&](const QString& name) {
        ++loads;
        EXPECT_EQ(name, QStringLiteral("icon.png"));
        if (!available) return QPixmap();
        QPixmap p(8, 8);
        p.fill(Qt::red);
        return p;
    });
    // A null result is not kept, so each of these two calls runs the loader again.
    EXPECT_TRUE(item.get().isNull());
    EXPECT_TRUE(item.get().isNull());
    EXPECT_EQ(loads, 2);
    available = true;
    // The third load gives a picture; after that the item keeps it, so the next call does not load
    // again and the count stays 3.
    const qint64 key = item.get().cacheKey();
    EXPECT_EQ(item.get().cacheKey(), key);
    EXPECT_EQ(loads, 3);
}

TEST(ResourcePictures, LoaderFailurePassesAndNextCallLoadsAgain) {
    int loads = 0;
    dialogs::PictureItem item("about.bmp", [&](const QString&) -> QPixmap {
        if (++loads == 1) throw std::runtime_error("unreadable");
        QPixmap p(4, 4);
        p.fill(Qt::blue);
        return p;
    });
    // The loader's exception passes through get() and nothing is kept, so the next call loads
    // again and succeeds.
    EXPECT_THROW(item.get(), std::runtime_error);
    EXPECT_FALSE(item.get().isNull());
    EXPECT_EQ(loads, 2);
}

TEST(ResourcePictures, MissingResourceGivesNoPicture) {
    // A name with no matching resource gives a null picture rather than an exception.
    EXPECT_TRUE(dialogs::loadResourcePicture("no-such-picture.png").isNull());
}

}  // namespace
