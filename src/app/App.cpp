/*
 * Builds the name-and-version text and runs the one application object. The constructor refuses a
 * second instance, then stores itself in g_app for app() and passes itself to registerServices;
 * the destructor undoes both only while it is still the registered object. Each document event
 * rebuilds the name-and-version text before showing the main window, because the window's title is
 * read from that text. The ignore-converted-files checkbox is saved through the user defaults as
 * "1" or "0" and read back from them.
 */
#include "app/App.h"

#include "appshared/Maker.h"
#include "appshared/MenuBar1.h"
#include "platform/OsVersion.h"
#include "platform/qt/CompanionLookup.h"
#include "platform/qt/UserDefaults.h"
#include "platform/qt/WindowTabbing.h"
#include "ui/dialogs/ResourcePictures.h"
#include "ui/dialogs/wndwAboutBox.h"
#include "ui/main_window/Window1.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QIcon>
#include <QString>

#include <stdexcept>

namespace app {
namespace {

App* g_app = nullptr;

}  // namespace

VersionRecord buildVersion() { return {1, 1, 9, 13, 2, std::string(kMakerHost), "1.1.9", "Quorvel"}; }

std::string nameAndVersion(const VersionRecord& v) {
    std::string text = "Quorvel " + std::to_string(v.MajorVersion) + "." + std::to_string(v.MinorVersion);
    if (v.BugVersion > 0) text += "." + std::to_string(v.BugVersion);
    // Any stage code other than 0 to 2 gives nullptr, so nothing follows the number: version 2.0.0
    // with stage 3 gives "Quorvel 2.0".
    const char* stage = v.StageCode == 0   ? " - Development v"
                        : v.StageCode == 1 ? " - Alpha v"
                        : v.StageCode == 2 ? " - Beta v"
                                           : nullptr;
    if (stage) text += stage + std::to_string(v.NonReleaseVersion) + " (Linux)";
    return text;
}

App::App(VersionRecord version, QObject* parent)
    : QObject(parent), version_(std::move(version)), defaults_(std::make_unique<platform::qt::UserDefaults>()) {
    // Thrown before anything is registered, so the existing object stays the one app() returns.
    if (g_app) throw std::logic_error("there is an application object already");
    Constructor();
    menuBar_ = MenuBar1::shared();
    g_app = this;
    registerServices(this);
    // Every window shows the program icon, the picture the desktop entry names.
    QGuiApplication::setWindowIcon(QIcon(dialogs::quorvel_64_64()));
    // The about box's title line shows this application's name and version.
    wndwAboutBox::setNameAndVersionSource([this] { return QString::fromStdString(strAppNameAndVersion); });
}

App::~App() {
    // Only the registered object clears the registration and the about box's source.
    if (g_app == this) {
        g_app = nullptr;
        registerServices(nullptr);
        wndwAboutBox::setNameAndVersionSource({});
    }
}

App* app() {
    if (!g_app) throw std::logic_error("no application object");
    return g_app;
}

void App::rebuildNameAndVersion() { strAppNameAndVersion = nameAndVersion(version_); }

void App::showMainWindow() {
    ui::Window1* window = ui::Window1::shared();
    // "Exit" during the conversion at opening: the program ends unseen.
    if (window->quitAfterWorkCalled()) return;
    const bool wasShown = window->isVisible();
    window->show();
    // Raising and activating happen only when the window was already visible, not on its first
    // showing.
    if (wasShown) {
        // A file handed over later brings the window to the front.
        window->raise();
        window->activateWindow();
    }
    // The title comes through app(), the registered object, after the event has rebuilt its text.
    ui::Window1::shared()->setWindowTitle(QString::fromStdString(app()->strAppNameAndVersion));
}

void App::Event_Open() {}

void App::Event_NewDocument() {
    rebuildNameAndVersion();
    showMainWindow();
}

void App::Event_OpenDocument(const std::optional<platform::FileItem>& item) {
    // A folder is never taken: it is no instrument file to read.
    if (item && item->exists() && item->isReadable() && !item->isFolder() && !globalfolderitem) globalfolderitem = item;
    rebuildNameAndVersion();
    showMainWindow();
}

std::string App::WelcheMacOSVersionIstDas() { return platform::osVersionText(); }

void App::DisableTabbingModeCocoa(QWidget* window) {
    // Only the first six characters are compared; a version text such as "6.1.0" passes whole and
    // goes on to the window check.
    const std::string prefix = app()->WelcheMacOSVersionIstDas().substr(0, 6);
    if (prefix == "10.10." || prefix == "10.11.") return;
    if (!window) throw std::invalid_argument("no window to keep out of tabbing");
    platform::qt::disallowWindowTabbing(window);
}

std::optional<platform::FileItem> App::HoleAppFolderItemAusBundleID(const std::string& bundleID) {
    return platform::qt::findApplication(bundleID);
}

std::string App::LoadKeyUserDefaults(const std::string& key) { return defaults_->load(key); }

void App::SaveKeyUserDefaults(const std::string& key, const std::string& value) { defaults_->save(key, value); }

void App::ReadRegistry() {
    const std::string text = LoadKeyUserDefaults("IgnoreConvertedFiles");
    // A missing or empty value leaves the checkbox as it is; a number of 1 or more ticks it, 0 or
    // a negative number unticks it.
    if (text.empty()) return;
    bool ok = false;
    const qlonglong number = QString::fromStdString(text).toLongLong(&ok);
    if (!ok) throw std::invalid_argument("IgnoreConvertedFiles holds no whole number");
    ui::Window1::shared()->btnIgnoreConvertedFiles()->setChecked(number >= 1);
}

void App::WriteRegistry() {
    const bool ticked = ui::Window1::shared()->btnIgnoreConvertedFiles()->isChecked();
    // Writes "1" or "0", which ReadRegistry reads back to the same checkbox state.
    SaveKeyUserDefaults("IgnoreConvertedFiles", ticked ? "1" : "0");
}

}  // namespace app
