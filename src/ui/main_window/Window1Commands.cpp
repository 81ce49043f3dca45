// The commands of the File and Settings menus. Eight of them hand a command
// letter to `BehandleTastaturEingaben`, which clicks the matching control when
// it is enabled, so a menu command does exactly what a click does and nothing
// while the busy state has the control disabled. The other three show the
// about box, switch the clipboard copy, and start the companion application.

#include "ui/main_window/Window1.h"

#include "appshared/AppServices.h"
#include "platform/ProcessStart.h"
#include "platform/qt/Clipboard.h"
#include "ui/dialogs/wndwAboutBox.h"

#include <QAbstractButton>

#include <string>
#include <vector>

namespace ui {

// ---- Command letter dispatcher ----

void Window1::BehandleTastaturEingaben(const QString& letter) {
    using Accessor = QAbstractButton* (*)(const Window1&);
    struct Command {
        const char* letter;
        Accessor control;
    };
    // Tested in this order; the first equal letter decides.
    static const Command commands[] = {
        {"q", [](const Window1& w) -> QAbstractButton* { return w.btn_AutoQuit(); }},
        {"h", [](const Window1& w) -> QAbstractButton* { return w.btnIgnoreConvertedFiles(); }},
        {"o", [](const Window1& w) -> QAbstractButton* { return w.LoadButton(); }},
        {"p", [](const Window1& w) -> QAbstractButton* { return w.btn_Prev(); }},
        {"n", [](const Window1& w) -> QAbstractButton* { return w.btn_Next(); }},
        {"c", [](const Window1& w) -> QAbstractButton* { return w.chkBoxCopySFZSamples(); }},
        {"i", [](const Window1& w) -> QAbstractButton* { return w.CheckBoxLoopInfos(); }},
        {"e", [](const Window1& w) -> QAbstractButton* { return w.btn_Export(); }},
    };
    const QString key = letter.toLower();
    for (const Command& c : commands) {
        if (key != QLatin1String(c.letter)) continue;
        QAbstractButton* control = c.control(*this);
        // A click pushes a button, toggles a check box and runs the bound
        // action, as the user's click does; it does nothing when disabled.
        if (control->isEnabled()) control->click();
        return;
    }
}

// ---- Menu actions ----

bool Window1::FileOpenEXS24file_Action() {
    BehandleTastaturEingaben(QStringLiteral("o"));
    return true;
}

bool Window1::FileLoadnextfile_Action() {
    BehandleTastaturEingaben(QStringLiteral("n"));
    return true;
}

bool Window1::FileLoadpreviousfile_Action() {
    BehandleTastaturEingaben(QStringLiteral("p"));
    return true;
}

bool Window1::FileExportSFZfile_Action() {
    BehandleTastaturEingaben(QStringLiteral("e"));
    return true;
}

bool Window1::FileAboutQuorvel_Action() {
    wndwAboutBox::instance(this)->ShowModal();
    return true;
}

bool Window1::SettingsHideconvertedfiles_Action() {
    BehandleTastaturEingaben(QStringLiteral("h"));
    return true;
}

bool Window1::SettingsIncludeloopinfo_Action() {
    BehandleTastaturEingaben(QStringLiteral("i"));
    return true;
}

bool Window1::SettingsQuitafterexport_Action() {
    BehandleTastaturEingaben(QStringLiteral("q"));
    return true;
}

bool Window1::SettingsCopysamplestoSFZdirectory_Action() {
    BehandleTastaturEingaben(QStringLiteral("c"));
    return true;
}

// Switches "Copy to clipboard"; switching it on also puts what the SFZ
// preview shows now on the clipboard. Switching it off leaves the clipboard.
bool Window1::SettingsCopySFZtexttoclipboard_Action() {
    QCheckBox* box = CheckBoxCopySFZToClipboard();
    if (box->isChecked()) {
        box->setChecked(false);
        return true;
    }
    box->setChecked(true);
    platform::qt::setClipboardUtf8Text(EditField2()->utf8Text());
    return true;
}

// Starts the companion application with the current instrument as its one
// argument (none when no instrument is current). The program is started
// directly, never through a shell, so the file name is passed as it is.
bool Window1::SettingsOpenOrvaline_Action() {
    app::AppServices* application = app::services();
    const auto companion = application->HoleAppFolderItemAusBundleID(kCompanionBundleID);
    if (!companion || !companion->exists()) return true;
    std::vector<std::string> arguments;
    if (application->currentInstrument()) arguments.push_back(application->currentInstrument()->nativePath());
    if (!platform::startDetached(companion->path(), arguments))
        qWarning("the companion application %s could not be started", companion->path().c_str());
    return true;
}

}  // namespace ui
