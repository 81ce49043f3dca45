// The main window shows the program icon, the picture that the desktop entry
// names and the wait window and the about box show.
#include "main_window_fixture.h"

#include "support/Printers.h"
#include "ui/dialogs/ResourcePictures.h"

#include <QIcon>
#include <QImage>
#include <QWindow>

namespace {

class WindowIcon : public guitest::MainWindowFixture {
protected:
    void SetUp() override {
        // Whatever an earlier test left: the application object sets it.
        QApplication::setWindowIcon(QIcon());
        MainWindowFixture::SetUp();
    }
};

QImage image(const QIcon& icon) { return icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32); }

TEST_F(WindowIcon, MainWindowShowsTheProgramIcon) {
    const QImage program = dialogs::quorvel_64_64().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(program.isNull());
    ASSERT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(image(window->windowIcon()), program);
    // What the window system is given for the shown window.
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(image(window->windowHandle()->icon()), program);
}

}  // namespace
