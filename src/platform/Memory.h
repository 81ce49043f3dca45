#pragma once

#include <cstddef>

namespace platform {

// Keeps freed memory in the process for reuse instead of giving large blocks
// back to the system at once. Every conversion allocates a few blocks of the
// size of the instrument and its SFZ text; handing them back and faulting
// them in afresh at the next conversion costs more than the conversion's own
// work. Call once at start-up.
void KeepFreedMemoryForReuse();

// Asks the system to back the whole 2 MiB pages inside [data, data + size)
// with huge pages where it offers them on request, so a large block that is
// filled once costs one page fault per 2 MiB instead of one per 4 KiB. Does
// nothing for small blocks or where the system does not offer it.
void PreferHugePages(void* data, std::size_t size);

}  // namespace platform
