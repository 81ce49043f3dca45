#pragma once

namespace platform {

// Keeps freed memory in the process for reuse instead of giving large blocks
// back to the system at once. Every conversion allocates a few blocks of the
// size of the instrument and its SFZ text; handing them back and faulting
// them in afresh at the next conversion costs more than the conversion's own
// work. Call once at start-up.
void KeepFreedMemoryForReuse();

}  // namespace platform
