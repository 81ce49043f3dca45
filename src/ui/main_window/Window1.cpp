#include "ui/main_window/Window1.h"

#include "appshared/AppServices.h"
#include "appshared/FileTypes.h"
#include "appshared/MenuBar1.h"
#include "platform/FaultPoint.h"
#include "platform/Memory.h"
#include "platform/qt/WindowHints.h"
#include "ui/Guard.h"
#include "ui/dialogs/dlgModalWait.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QShowEvent>
#include <QUrl>
#include <QWindow>

namespace ui {
namespace {

// The one main window; entered as soon as it is made, so the opening
// handler finds the window being opened.
QPointer<Window1> g_mainWindow;

}  // namespace

Window1* Window1::shared() {
    if (g_mainWindow) return g_mainWindow;
    // A failure while building passes on. The opening handler runs on the
    // built window, in this call: its conversion makes pending-event passes,
    // which must find a whole window. A failure while opening is logged; the
    // window stays usable.
    QPointer<Window1> window = new Window1();
    guarded("Window1 Open", [&window] {
        if (window) window->Event_Open();
    });
    return g_mainWindow;
}

Window1* Window1::existing() { return g_mainWindow; }

Window1::Window1()
    : QMainWindow(nullptr),
      work_({.pass = [this] { pendingEventPass(); },
             .quit = [] { QCoreApplication::quit(); },
             .giveBackMemory = [] { platform::giveBackFreedMemory(); },
             .leaveBusy = [this] { EingabeMoeglich(true); }}) {
    g_mainWindow = this;
    try {
        Layout();
        CreateControls();
        platform::faultPoint("main window controls made");
        AddMenuHandlers();
    } catch (...) {
        // No half-built window is ever reached.
        g_mainWindow = nullptr;
        throw;
    }
    qApp->installEventFilter(this);
}

Window1::~Window1() = default;

void Window1::Layout() {
    app::MenuBar1::shared()->installIn(menuBar());
    surface_ = new DesignSurface(window1::kDesign, this);
    setCentralWidget(surface_);
    applyWindowDesign(this, surface_, window1::kDesign, QSize(0, menuBar()->sizeHint().height()));
}

// The control events the window handles, in binding order; each control's
// events are bound as soon as it is made. The table is checked against the
// design and against the window's list of events while the program compiles.
void Window1::CreateControls() {
    static constexpr EventBinding kBindings[] = {
        on<&Window1::FileName_Open>(),
        on<&Window1::FileName_DropObject>(),
        on<&Window1::FileName_KeyDown>(),
        on<&Window1::ListBox1_Change>(),
        on<&Window1::EditField2_KeyDown>(),
        on<&Window1::CheckBoxLoopInfos_Action>(),
        on<&Window1::chkBoxCopySFZSamples_Action>(),
        on<&Window1::LoadButton_Action>(),
        on<&Window1::btn_Export_Action>(),
        on<&Window1::btnAbout_Action>(),
        on<&Window1::lstBoxFileList_CellAction>(),
        on<&Window1::lstBoxFileList_DoubleClick>(),
        on<&Window1::lstBoxFileList_Change>(),
        on<&Window1::btn_Prev_Action>(),
        on<&Window1::btn_Next_Action>(),
        on<&Window1::btnIgnoreConvertedFiles_Action>(),
        on<&Window1::RadioButton1_Action>(),
        on<&Window1::RadioButton2_Action>(),
        on<&Window1::RadioButton3_Action>(),
        on<&Window1::EditField1_KeyDown>(),
        on<&Window1::EditField3_KeyDown>(),
        on<&Window1::RadioButton4_Action>(),
        on<&Window1::PushButton1_Action>(),
        on<&Window1::CheckBoxCopySFZToClipboard_Action>(),
        on<&Window1::CheckBoxUsePitchKeycenter_Action>(),
    };
    static_assert(checkBindings<window1::kDesign, kBindings, window1::kEvents>());
    surface_->createControls(kBindings, this);
}

// The menu items bound to the window's menu actions, in binding order;
// checked while the program compiles against the tables the menu bar is
// built from.
void Window1::AddMenuHandlers() {
    static constexpr MenuBinding kMenuActions[] = {
        menuAction<&Window1::FileOpenEXS24file_Action>(),
        menuAction<&Window1::FileLoadnextfile_Action>(),
        menuAction<&Window1::FileLoadpreviousfile_Action>(),
        menuAction<&Window1::FileExportSFZfile_Action>(),
        menuAction<&Window1::FileAboutQuorvel_Action>(),
        menuAction<&Window1::SettingsHideconvertedfiles_Action>(),
        menuAction<&Window1::SettingsIncludeloopinfo_Action>(),
        menuAction<&Window1::SettingsQuitafterexport_Action>(),
        menuAction<&Window1::SettingsCopysamplestoSFZdirectory_Action>(),
        menuAction<&Window1::SettingsCopySFZtexttoclipboard_Action>(),
        menuAction<&Window1::SettingsOpenOrvaline_Action>(),
    };
    static_assert(app::checkMenuBindings<app::kMenuBarDesign, kMenuActions>());
    app::MenuBar1* bar = app::MenuBar1::shared();
    for (const MenuBinding& m : kMenuActions) {
        QAction* item = bar->lookup(QString::fromUtf8(m.item));
        if (!item) throw DesignError(std::string("no menu item ") + m.item);
        const std::string where = std::string(m.item) + " menu action";
        connect(item, &QAction::triggered, this,
                [this, call = m.call, where] { guarded(where.c_str(), [&] { call(this); }); });
    }
    for (QMenu* menu : bar->topMenus())
        connect(menu, &QMenu::aboutToShow, this,
                [this] { guarded("EnableMenuItems", [this] { Event_EnableMenuItems(); }); });
}

// Control accessors: the control of the design name, on every call.
#define QUORVEL_ACCESSOR(Name, Class) \
    Class* Window1::Name() const { return surface_->controlAs<Class>(window1::Name); }
QUORVEL_ACCESSOR(FileName, QLineEdit)
QUORVEL_ACCESSOR(ListBox1, ListBox)
QUORVEL_ACCESSOR(EditField2, PlainTextView)
QUORVEL_ACCESSOR(StaticText1, QLabel)
QUORVEL_ACCESSOR(StaticText2, QLabel)
QUORVEL_ACCESSOR(CheckBoxLoopInfos, QCheckBox)
QUORVEL_ACCESSOR(chkBoxCopySFZSamples, QCheckBox)
QUORVEL_ACCESSOR(LoadButton, QPushButton)
QUORVEL_ACCESSOR(btn_Export, QPushButton)
QUORVEL_ACCESSOR(btnAbout, QPushButton)
QUORVEL_ACCESSOR(btn_AutoQuit, QCheckBox)
QUORVEL_ACCESSOR(Separator1, QFrame)
QUORVEL_ACCESSOR(lstBoxFileList, ListBox)
QUORVEL_ACCESSOR(StaticText3, QLabel)
QUORVEL_ACCESSOR(btn_Prev, QPushButton)
QUORVEL_ACCESSOR(btn_Next, QPushButton)
QUORVEL_ACCESSOR(btnIgnoreConvertedFiles, QCheckBox)
QUORVEL_ACCESSOR(Separator2, QFrame)
QUORVEL_ACCESSOR(RadioButton1, QRadioButton)
QUORVEL_ACCESSOR(RadioButton2, QRadioButton)
QUORVEL_ACCESSOR(RadioButton3, QRadioButton)
QUORVEL_ACCESSOR(EditField1, QLineEdit)
QUORVEL_ACCESSOR(EditField3, QLineEdit)
QUORVEL_ACCESSOR(StaticText4, QLabel)
QUORVEL_ACCESSOR(RadioButton4, QRadioButton)
QUORVEL_ACCESSOR(EditField4, QLineEdit)
QUORVEL_ACCESSOR(PushButton1, QPushButton)
QUORVEL_ACCESSOR(CheckBoxCopySFZToClipboard, QCheckBox)
QUORVEL_ACCESSOR(CheckBoxUsePitchKeycenter, QCheckBox)
#undef QUORVEL_ACCESSOR

// ---- The window's own events ----

void Window1::Event_Open() {
    app::AppServices* application = app::services();
    application->DisableTabbingModeCocoa(this);
    chkBoxCopySFZSamples()->setText(QString::fromUtf8(conversion::kCopyCaption));
    Window1::shared()->setWindowTitle(QString::fromStdString(app::services()->AppNameAndVersion()));
    // "Open Orvaline" shows only when the companion is installed where its
    // entry says.
    const auto companion = application->HoleAppFolderItemAusBundleID(kCompanionBundleID);
    if (QAction* item = app::MenuBar1::shared()->lookup(QString::fromUtf8(app::menu::SettingsOpenOrvaline)))
        item->setVisible(companion && companion->exists());
    Window1::shared()->setAcceptDrops(true);
    Window1::shared()->acceptedFileType_ = app::FileTypes::kExsTypeName;
    if (application->currentInstrument()) ConversionCycle();
}

void Window1::Event_Close() { QCoreApplication::quit(); }

bool Window1::Event_KeyDown(const QString&) { return false; }

void Window1::Event_DropObject(QDropEvent* drop, int) { DropFileOnWindow(drop); }

void Window1::Event_Maximize() {}

void Window1::Event_EnableMenuItems() {}

void Window1::keyPressEvent(QKeyEvent* event) {
    bool consumed = false;
    guarded("Window1 KeyDown", [&] {
        consumed = Event_KeyDown(event->text());
        // Return and Enter press the window's current default button.
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (!consumed && enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            consumed = surface_->pressDefaultButton();
    });
    if (!consumed) QMainWindow::keyPressEvent(event);
}

void Window1::closeEvent(QCloseEvent* event) {
    if (work_.quitAfterWork()) {
        // The window stays until the running work has returned, then the
        // application quits.
        event->ignore();
        return;
    }
    event->accept();
    guarded("Window1 Close", [this] { Event_Close(); });
}

bool Window1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == qApp && work_.quitAfterWork()) return true;
    return QMainWindow::eventFilter(watched, event);
}

void Window1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (isMinimized() && !(static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized)) {
        // Minimised after the open wait window: its window manager took this
        // one down with it. Minimised first: the user did.
        const dlgModalWait* wait = dlgModalWait::openInstance();
        minimisedWithWaitWindow_ = wait && wait->isMinimized();
    }
    if (isMaximized()) guarded("Window1 Maximize", [this] { Event_Maximize(); });
}

// The drag is answered by the drop's own test: what is accepted is loaded.
bool Window1::acceptsDrop(const QMimeData* mime) const { return droppedInstrument(mime).has_value(); }

namespace {

// The program only reads a dropped file: whatever the drag source proposes
// (a file manager proposes Move with Shift held, or by its own default), it
// is told "copied", never "moved", so it removes nothing. Also to a source
// that offers Move alone (GTK's with Shift held): Qt's setDropAction keeps
// to the offered actions, so the answer is written as the event holds it.
struct DropAnswer : QDropEvent {
    static constexpr Qt::DropAction QDropEvent::*action = &DropAnswer::m_dropAction;
};

void answerCopy(QDropEvent* event) {
    event->*DropAnswer::action = Qt::CopyAction;
    event->accept();
}

// Between the X server and the window's handlers stands the window's
// platform window, which hands the drag's events to the widget and copies
// the widget's answer back through setDropAction: a Copy that the source
// did not offer would turn into its Move there. This filter on the platform
// window lets it deliver each drag event, then answers Copy for what the
// window accepted; the answer the drag source hears is this one.
class AnswerCopyToTheDragSource : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop) return false;
        // QObject::event is public: the platform window's own delivery.
        static_cast<QObject*>(watched)->event(event);
        if (event->isAccepted()) answerCopy(static_cast<QDropEvent*>(event));
        return true;
    }
};

}  // namespace

void Window1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    guarded("Window1 show", [&] {
        // Sent before the window is mapped. Until its first paint (at a
        // launch it waits for the end of the first run's last pass, on a
        // busy machine for a processor) the X server fills it with the
        // window's colour, not with what lies beneath it.
        if (!event->spontaneous()) {
            platform::qt::fillBeforeItsFirstPaint(this, palette().color(QPalette::Window));
            // The first busy state, too, only maps a wait window made while
            // the program was idle (a launch without an instrument has had
            // no busy state to ask for one).
            dlgModalWait::prepareNext(this);
        }
        if (QWindow* platformWindow = windowHandle()) {
            if (!copyAnswer_) copyAnswer_ = new AnswerCopyToTheDragSource(this);
            // Installed once: a second installation of the same filter
            // replaces the first.
            platformWindow->installEventFilter(copyAnswer_);
        }
    });
}

void Window1::dragEnterEvent(QDragEnterEvent* event) {
    guarded("Window1 drag enter", [&] {
        if (acceptsDrop(event->mimeData())) answerCopy(event);
    });
}

void Window1::dragMoveEvent(QDragMoveEvent* event) {
    guarded("Window1 drag move", [&] {
        if (acceptsDrop(event->mimeData())) answerCopy(event);
    });
}

void Window1::dropEvent(QDropEvent* event) {
    guarded("Window1 DropObject", [&] {
        if (!acceptsDrop(event->mimeData())) return;
        answerCopy(event);
        Event_DropObject(event, int(event->dropAction()));
    });
}

// The work methods and control handlers are in Window1Conversion.cpp,
// Window1FileList.cpp, Window1Loading.cpp, Window1Export.cpp and
// Window1Commands.cpp.

}  // namespace ui
