#pragma once
// The application as the window benchmarks run it: offscreen unless the
// environment names a platform (QT_QPA_PLATFORM=xcb under Xvfb), the
// document types declared and the main window shown; the window goes when
// the benchmark ends.

#include "app/App.h"
#include "appshared/FileTypes.h"
#include "ui/main_window/Window1.h"

#include <QApplication>

namespace benchapp {

inline char** offscreenUnlessSet(char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return argv;
}

class Application {
public:
    Application(int& argc, char** argv) : qapp_(argc, offscreenUnlessSet(argv)) {
        app::FileTypes::Initialize();
        app_.Event_NewDocument();
    }
    ~Application() { delete ui::Window1::existing(); }
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    app::App& app() { return app_; }

private:
    QApplication qapp_;
    app::App app_;
};

}  // namespace benchapp
