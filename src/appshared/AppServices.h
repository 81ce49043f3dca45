#pragma once
// What the windows read of the application: the current instrument, the
// name-and-version text and the platform services they ask for (the
// document types and the menu bar live beside this header). The
// application object `App` (in app/, the room above the windows, which
// creates them) implements it and registers itself; the windows never
// include app/.

#include "platform/FileItem.h"

#include <optional>
#include <string>

class QWidget;

namespace app {

class AppServices {
public:
    // The current instrument, `App::globalfolderitem` (none at start).
    virtual std::optional<platform::FileItem> currentInstrument() const = 0;
    // Makes `file` the current instrument.
    virtual void setCurrentInstrument(const platform::FileItem& file) = 0;
    // `App::strAppNameAndVersion`.
    virtual const std::string& AppNameAndVersion() const = 0;
    virtual void DisableTabbingModeCocoa(QWidget* window) = 0;
    // "Get the application's folder item from its bundle ID": where the
    // companion application of that desktop-entry identifier lies.
    virtual std::optional<platform::FileItem> HoleAppFolderItemAusBundleID(const std::string& bundleID) = 0;

protected:
    ~AppServices() = default;
};

// The registered application object as the windows see it; throws
// std::logic_error when none exists.
AppServices* services();
// Called by the application object when it is made and removed (nullptr).
void registerServices(AppServices* services);

}  // namespace app
