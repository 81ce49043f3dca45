#include "app/Startup.h"
#include "platform/Memory.h"

int main(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse();
    return app::runQuorvel(argc, argv);
}
