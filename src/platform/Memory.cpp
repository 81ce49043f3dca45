#include "platform/Memory.h"

#include <malloc.h>

namespace platform {

void KeepFreedMemoryForReuse() {
    // Blocks up to 64 MiB come from the heap, and up to 256 MiB of free heap
    // stay with the process.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

}  // namespace platform
