#include "platform/Memory.h"

#include <malloc.h>

namespace platform {

void KeepFreedMemoryForReuse() {
    // Every block comes from the heap, however large: a block that came from
    // its own mapping would go back to the system when freed, and the next
    // conversion would pay again for every fresh page of its file and text.
    // Up to 1 GiB of free heap stays with the process, so a second
    // conversion of even a very large instrument reuses the first one's memory.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

}  // namespace platform
