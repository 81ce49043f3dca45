#pragma once
// The about box: a modal dialog with the name-and-version line, the program
// icon, a picture, a description and credits. "Close" (the default button)
// and any key close it; a press on the credits opens the maker's web address
// in the default browser.

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QFrame;
class QPushButton;

namespace ui {
struct WindowDesign;
class DesignSurface;
}  // namespace ui

namespace dialogs {
const ui::WindowDesign& wndwAboutBoxDesign();
}  // namespace dialogs

class wndwAboutBox : public QDialog {
    Q_OBJECT
public:
    // The shared about box: the open one, or a newly built one (design, then
    // its Open handlers) when none is open. A closed box is never returned
    // again. A new box belongs to `parent` (the main window) and is placed
    // staggered from it.
    static wndwAboutBox* instance(QWidget* parent = nullptr);
    // test-seam: the open about box, or nullptr; builds nothing.
    static wndwAboutBox* openInstance();

    // Where each newly opened box takes its title line from (the
    // application's name-and-version text). Without a source the title line
    // keeps its design text.
    static void setNameAndVersionSource(std::function<QString()> source);
    // How a web address is handed to the browser; by default
    // QDesktopServices::openUrl. test-seam: tests put a recorder here.
    static void setUrlOpener(std::function<void(const QUrl&)> opener);

    // Shows the box modally; returns when it has been closed. The box is
    // deleted on return: do not use the pointer afterwards.
    void ShowModal();

    // Design steps, run once by the construction.
    void Layout();
    void CreateControls();
    void CreateControls0();

    // The content area that holds the controls.
    ui::DesignSurface* surface() const { return surface_; }  // test-seam

    // Control accessors, in tab order: looked up by design name at every call.
    // Nothing in the program calls those marked at the end of their line.
    QLabel* Canvas1() const;           // the picture above the address; kept-for-design
    QLabel* StaticText1() const;       // title line (the name and version)
    QLabel* StaticText2() const;       // edition, authors and web address (a click opens it); kept-for-design
    QPushButton* PushButton1() const;  // the "Close" button
    QFrame* Separator1() const;        // line under the title; kept-for-design
    QLabel* StaticText3() const;       // what the program does and the trademark notes; kept-for-design
    QLabel* Canvas2() const;           // the program icon; kept-for-design

    ~wndwAboutBox() override;

    // Closing by any path ends the box's registration at once.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit wndwAboutBox(QWidget* parent);

    // Control handlers, bound to the control events in `CreateControls0`.
    bool StaticText2_MouseDown(QLabel* label, qint64 x, qint64 y);
    void PushButton1_Action(QPushButton* button);
    void StaticText3_Open(QLabel* label);

    // The box's own events.
    bool Event_KeyDown(const QString& key);
    void Event_Open();

    bool handleKey(QKeyEvent* event);

    ui::DesignSurface* surface_ = nullptr;
};
