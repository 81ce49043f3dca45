#pragma once
// Memory that the program has freed, handed back to the system.

namespace platform {

// glibc keeps freed heap memory for later use: the top of the heap up to a
// threshold that grows with the largest blocks freed, and whole pages that
// lie between small blocks still in use. This hands both back to the system
// (malloc_trim); with another C library it does nothing.
void giveBackFreedMemory();

}  // namespace platform
