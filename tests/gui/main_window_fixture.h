#pragma once
// A main window as the application's new-document event brings it up, over
// a fresh application object, removed again after each test; and a hand
// that answers the modal boxes the program runs.

#include "app/App.h"
#include "appshared/FileTypes.h"
#include "support/Printers.h"
#include "ui/Modal.h"
#include "ui/dialogs/wndwAboutBox.h"
#include "ui/main_window/Window1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace guitest {

// Runs the event loop until the application quits (0), or, when no quit
// comes within `ms`, ends it with 42.
inline int execUntilQuit(int ms) {
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    rescue.start(ms);
    return QApplication::exec();
}

// The lines logged as critical while this lives; the other messages go to
// the handler that was there before.
class CriticalLog {
public:
    CriticalLog() {
        lines_().clear();
        previous_() =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (type == QtCriticalMsg)
                    lines_().push_back(text);
                else if (previous_())
                    previous_()(type, context, text);
            });
    }
    ~CriticalLog() { qInstallMessageHandler(previous_()); }
    CriticalLog(const CriticalLog&) = delete;
    CriticalLog& operator=(const CriticalLog&) = delete;

    const std::vector<QString>& lines() const { return lines_(); }

private:
    static std::vector<QString>& lines_() {
        static std::vector<QString> lines;
        return lines;
    }
    static QtMessageHandler& previous_() {
        static QtMessageHandler previous = nullptr;
        return previous;
    }
};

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

// Answers every modal box that the program runs, through the program's own
// seam for modal boxes (ui/Modal.h): records what it was and answers it. A
// message box records its text and is answered OK; the open dialog is
// answered through `openDialog` (by default cancelled); the about box is
// shown, records its title line and is closed through `aboutBox` (by
// default its Close button). Puts the previous answerer back when it goes.
class ModalHand {
public:
    struct Seen {
        QString kind;  // "message", "open dialog", "about box"
        QString text;
        bool modal = false;                    // run as a modal box
        Qt::TextFormat format = Qt::AutoText;  // of a message box
    };

    ModalHand() {
        previous_ = ui::setModalAnswerer([this](QDialog& box) { return answer(box); });
    }
    ~ModalHand() { ui::setModalAnswerer(previous_); }
    ModalHand(const ModalHand&) = delete;
    ModalHand& operator=(const ModalHand&) = delete;

    std::function<void(wndwAboutBox*)> aboutBox = [](wndwAboutBox* b) { b->PushButton1()->click(); };
    std::function<void(QMessageBox*)> onMessage = [](QMessageBox*) {};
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
    int answer(QDialog& box) {
        if (auto* message = qobject_cast<QMessageBox*>(&box)) {
            seen.push_back({"message", message->text(), true, message->textFormat()});
            onMessage(message);
            return QMessageBox::Ok;
        }
        if (auto* dialog = qobject_cast<QFileDialog*>(&box)) {
            seen.push_back({"open dialog", dialog->windowTitle(), true});
            openDialog(dialog);
            return dialog->result();
        }
        if (auto* about = qobject_cast<wndwAboutBox*>(&box)) {
            seen.push_back({"about box", about->StaticText1()->text(), true});
            about->setWindowModality(Qt::ApplicationModal);
            about->show();
            aboutBox(about);
            return about->result();
        }
        ADD_FAILURE() << "an unknown modal box: " << box.metaObject()->className();
        return QDialog::Rejected;
    }

    ui::ModalAnswerer previous_;
};

}  // namespace guitest
