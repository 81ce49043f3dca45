#pragma once
// Helpers of the export and command tests: a main window over a fresh
// application object, a hand for the modal boxes that come up while a click
// runs, and a check whether the application was asked to quit.

#include "app/App.h"
#include "appshared/FileTypes.h"
#include "main_window_fixture.h"
#include "ui/dialogs/wndwAboutBox.h"
#include "ui/main_window/Window1.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace cmdtest {

using ModalHand = guitest::ModalHand;

// Whether the application has a quit request waiting: runs the event loop
// until the request ends it, or until a short while has passed without one.
inline bool quitRequested() { return guitest::execUntilQuit(300) == 0; }

using MainWindowTest = guitest::MainWindowFixture;

}  // namespace cmdtest
