#pragma once
// A main window as the application's new-document event brings it up, over
// a fresh application object; removed again after each test.

#include "app/App.h"
#include "app/FileTypes.h"
#include "ui/main_window/Window1.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <memory>

namespace guitest {

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        app::FileTypes::Initialize();
        application = std::make_unique<app::App>();
        application->Event_NewDocument();
        window = ui::Window1::existing();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        delete ui::Window1::existing();
        application.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<app::App> application;
    ui::Window1* window = nullptr;
};

}  // namespace guitest
