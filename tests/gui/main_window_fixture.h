#pragma once
// A main window as the application's new-document event brings it up, over
// a fresh application object, removed again after each test; and a hand
// that answers the modal boxes coming up while a click runs.

#include "app/App.h"
#include "app/FileTypes.h"
#include "ui/dialogs/wndwAboutBox.h"
#include "ui/main_window/Window1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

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

// Answers every modal box that comes up: records what it was and closes it.
// A message box records its text; the open dialog is answered through
// `openDialog` (by default cancelled); the about box records its title line
// and is closed through `aboutBox` (by default its Close button).
class ModalHand {
public:
    struct Seen {
        QString kind;  // "message", "open dialog", "about box"
        QString text;
        bool modal = false;
    };

    ModalHand() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }

    std::function<void(wndwAboutBox*)> aboutBox = [](wndwAboutBox* b) { b->PushButton1()->click(); };
    std::function<void(QFileDialog*)> openDialog = [](QFileDialog* d) { d->reject(); };
    std::vector<Seen> seen;

    // The texts of the boxes of one kind, in the order they came up.
    std::vector<QString> texts(const QString& kind) const {
        std::vector<QString> found;
        for (const Seen& s : seen)
            if (s.kind == kind) found.push_back(s.text);
        return found;
    }
    std::vector<QString> messages() const { return texts("message"); }
    int count(const QString& kind) const { return static_cast<int>(texts(kind).size()); }

private:
    void look() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_) return;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            last_ = w;
            seen.push_back({"message", box->text(), box->isModal()});
            box->done(QMessageBox::Ok);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
            last_ = w;
            seen.push_back({"open dialog", dialog->windowTitle(), dialog->isModal()});
            openDialog(dialog);
        } else if (auto* about = qobject_cast<wndwAboutBox*>(w)) {
            last_ = w;
            seen.push_back({"about box", about->StaticText1()->text(), about->isModal()});
            aboutBox(about);
        }
    }

    QTimer timer_;
    // The box last answered, while it lives: a later box may take its address.
    QPointer<QWidget> last_;
};

}  // namespace guitest
