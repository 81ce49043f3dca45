#pragma once
// Helpers of the export and command tests: a main window over a fresh
// application object, a hand for the modal boxes that come up while a click
// runs, and a check whether the application was asked to quit.

#include "app/App.h"
#include "app/FileTypes.h"
#include "ui/dialogs/wndwAboutBox.h"
#include "ui/main_window/Window1.h"
#include "main_window_fixture.h"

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

// Answers every modal box that comes up: records what it was and closes it.
// A message box records its text; the about box records its title line and
// is closed through `aboutBox` (by default its Close button).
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
    std::vector<Seen> seen;

    std::vector<QString> messages() const {
        std::vector<QString> texts;
        for (const Seen& s : seen)
            if (s.kind == "message") texts.push_back(s.text);
        return texts;
    }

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
            dialog->reject();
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

// Whether the application has a quit request waiting: runs the event loop
// until the request ends it, or until a short while has passed without one.
inline bool quitRequested() {
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    rescue.start(300);
    return QApplication::exec() == 0;
}

using MainWindowTest = guitest::MainWindowFixture;

}  // namespace cmdtest
