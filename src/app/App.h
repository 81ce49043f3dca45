#pragma once
// The application object. `App` is an object beside the QApplication (the
// QApplication runs the event loop; `App` holds what the program shares):
// the current instrument `globalfolderitem`, the name-and-version text
// `strAppNameAndVersion`, the version record, the shared menu bar, the
// document events that bring up the main window, and the platform services
// the main window asks of it. Exactly one exists while the program runs;
// `app()` reaches it from everywhere.

#include "appshared/AppServices.h"
#include "platform/FileItem.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace platform::qt {
class UserDefaults;
}

namespace app {

class MenuBar1;

struct VersionRecord {
    std::int64_t MajorVersion = 0;
    std::int64_t MinorVersion = 0;
    std::int64_t BugVersion = 0;
    std::int64_t NonReleaseVersion = 0;
    std::int64_t StageCode = 0;  // 0 development, 1 alpha, 2 beta, 3 final
    // kept-for-design: LongVersion (the maker's host) and PackageInfo (the long
    // title) are filled; nothing in the program reads them.
    std::string LongVersion;
    std::string ShortVersion;
    std::string PackageInfo;
};

// The version record of this build: 1.1.9, beta, non-release 13.
VersionRecord buildVersion();

// "Quorvel 1.1.9 - Beta v13 (Linux)": name, major.minor, ".revision" when
// above 0, and for stage codes 0 to 2 the stage, the non-release number and
// the system; nothing more for any other stage code.
std::string nameAndVersion(const VersionRecord& v);

class App : public QObject, public AppServices {
    Q_OBJECT
public:
    // Makes the one application object: takes the version record, installs
    // the shared menu bar and registers itself for `app()`.
    explicit App(VersionRecord version = buildVersion(), QObject* parent = nullptr);
    ~App() override;

    // The current instrument: none at start.
    std::optional<platform::FileItem> globalfolderitem;
    // The name-and-version text ("Quorvel 1.1.9 - Beta v13 (Linux)"); empty
    // until the first document event.
    std::string strAppNameAndVersion;

    const VersionRecord& version() const { return version_; }  // test-seam
    // The application's menu bar, the shared one. kept-for-design: the
    // windows reach it through MenuBar1::shared().
    MenuBar1* MenuBar() const { return menuBar_; }
    // What the windows read (AppServices).
    std::optional<platform::FileItem> currentInstrument() const override { return globalfolderitem; }
    void setCurrentInstrument(const platform::FileItem& file) override { globalfolderitem = file; }
    const std::string& AppNameAndVersion() const override { return strAppNameAndVersion; }

    // Document events.
    void Event_Open();
    void Event_NewDocument();
    // A file handed over by the desktop (none: no usable item).
    void Event_OpenDocument(const std::optional<platform::FileItem>& item);

    // Platform services.
    void DisableTabbingModeCocoa(QWidget* window) override;
    // "Get the application's folder item from its bundle ID": where the
    // companion application of that desktop-entry identifier lies (none when
    // no entry names a usable program).
    std::optional<platform::FileItem> HoleAppFolderItemAusBundleID(const std::string& bundleID) override;
    // kept-for-design: only ReadRegistry and WriteRegistry call these two.
    std::string LoadKeyUserDefaults(const std::string& key);
    void SaveKeyUserDefaults(const std::string& key, const std::string& value);

    // "Which system version is this?": the running kernel's version text
    // ("6.1.0").
    std::string WelcheMacOSVersionIstDas();

    // The hide-converted-files preference. kept-for-design: nothing in the
    // program calls ReadRegistry or WriteRegistry (nor, but through them,
    // LoadKeyUserDefaults and SaveKeyUserDefaults).
    void ReadRegistry();
    void WriteRegistry();

    void Constructor() {}

private:
    void rebuildNameAndVersion();
    void showMainWindow();

    VersionRecord version_;
    MenuBar1* menuBar_ = nullptr;
    std::unique_ptr<platform::qt::UserDefaults> defaults_;
};

// The registered application object; throws std::logic_error when none exists.
App* app();

}  // namespace app
