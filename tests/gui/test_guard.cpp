// The guard at every entry from the event loop: whatever a handler throws
// ends that handler only. A failure of the input or the system is a
// warning; any other exception is a fault of ours, logged as critical.

#include "main_window_fixture.h"

#include "platform/ByteBuffer.h"
#include "platform/FaultPoint.h"
#include "platform/FileItem.h"
#include "support/Printers.h"
#include "ui/Guard.h"
#include "ui/PlainTextView.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace {

TEST(Guard, FaultsOfOursAreLoggedAsCritical) {
    struct Case {
        const char* what;
        std::function<void()> handler;
        QString critical;  // "" for a warning
    };
    const Case cases[] = {
        {"std::logic_error", [] { throw std::logic_error("no such row"); },
         "Handler ended by an internal error: no such row"},
        {"vector::at", [] { throw std::out_of_range("vector::_M_range_check"); },
         "Handler ended by an internal error: vector::_M_range_check"},
        {"no std::exception", [] { throw 7; },
         "Handler ended by an internal error: an exception that is no std::exception"},
        {"a read outside the data", [] { throw platform::ReadOutsideData(8, 4, 10); }, ""},
        {"a file error", [] { throw platform::FileError("cannot read x"); }, ""},
        {"the system", [] { throw std::system_error(EIO, std::generic_category(), "write"); }, ""},
        {"out of memory", [] { throw std::bad_alloc(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const guitest::CriticalLog log;
        EXPECT_FALSE(ui::guarded("Handler", c.handler));
        EXPECT_EQ(log.lines(), c.critical.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.critical});
    }
    const guitest::CriticalLog log;
    EXPECT_TRUE(ui::guarded("Handler", [] {}));
    EXPECT_TRUE(log.lines().empty());
}

// The preview's context menu runs its actions from the menu's own event
// loop, guarded as every other entry: Select All and Copy do their work, and
// a fault inside Copy is logged and ends that action only.
TEST(Guard, ThePreviewsContextMenuActionsAreGuarded) {
    ui::PlainTextView view;
    view.resize(300, 120);
    view.setPlainText(QStringLiteral("one\ntwo"));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Opens the context menu, and from inside it triggers the action of that
    // text when it is enabled; false when it was not.
    const auto choose = [&view](const QString& text) {
        bool shown = false, chosen = false;
        QTimer::singleShot(0, &view, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = true;
                for (QAction* action : menu->actions()) {
                    if (action->text() != text || !action->isEnabled()) continue;
                    action->trigger();
                    chosen = true;
                }
            }
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        });
        QWidget* port = view.viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), port->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(port, &event);
        EXPECT_TRUE(shown) << "no context menu came up";
        return chosen;
    };
    struct FaultInTheCopy {
        FaultInTheCopy() {
            platform::faultHook = [](const char* point) {
                if (std::string_view(point) == "selection copied") throw std::logic_error("copy broken");
            };
        }
        ~FaultInTheCopy() { platform::faultHook = nullptr; }
    };

    QApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_FALSE(choose(QStringLiteral("Copy")));  // nothing selected yet
    ASSERT_TRUE(choose(QStringLiteral("Select All")));
    EXPECT_EQ(view.selectedText(), QStringLiteral("one\ntwo"));
    {
        const FaultInTheCopy fault;
        const guitest::CriticalLog log;
        ASSERT_TRUE(choose(QStringLiteral("Copy")));
        EXPECT_EQ(log.lines(),
                  std::vector<QString>{QStringLiteral("PlainTextView Copy ended by an internal error: copy broken")});
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    }
    ASSERT_TRUE(choose(QStringLiteral("Copy")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("one\ntwo"));
}

}  // namespace
