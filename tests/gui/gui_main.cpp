// Entry of the window tests: real widgets on the offscreen platform. Started
// as `gui_tests --quorvel-with-fault <point>`, it runs the program itself
// instead, with a std::logic_error thrown at that fault point.
#include "app/Startup.h"
#include "platform/FaultPoint.h"
#include "platform/TempName.h"

#include <gtest/gtest.h>
#include <QApplication>

#include <cstring>
#include <stdexcept>

namespace {

const char* g_faultAt = nullptr;

void throwAtTheFaultPoint(const char* point) {
    if (std::strcmp(point, g_faultAt) == 0) throw std::logic_error(std::string("fault injected at ") + point);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::strcmp(argv[1], "--quorvel-with-fault") == 0) {
        g_faultAt = argv[2];
        platform::faultHook = throwAtTheFaultPoint;
        argv[2] = argv[0];
        return app::runQuorvel(argc - 2, argv + 2);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
