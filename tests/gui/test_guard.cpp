// The guard at every entry from the event loop: whatever a handler throws
// ends that handler only. A failure of the input or the system is a
// warning; any other exception is a fault of ours, logged as critical.

#include "main_window_fixture.h"

#include "platform/ByteBuffer.h"
#include "platform/FileItem.h"
#include "ui/Guard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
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

}  // namespace
