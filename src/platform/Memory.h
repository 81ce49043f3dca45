#pragma once

#include <cstddef>
#include <memory>
#include <utility>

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

// Frees a block of AllocateForHugePages.
struct FreeBlock {
    void operator()(char* data) const;
};
using HugePageBlock = std::unique_ptr<char[], FreeBlock>;

// A block of `size` bytes (uninitialized) for data written once. A block of
// kHugePageFrom bytes or more begins on a huge page boundary and spans whole
// huge pages, which the system is asked for as with PreferHugePages: its
// first writes fault in a few huge pages instead of a page per 4 KiB. Throws
// std::bad_alloc when no memory is left.
inline constexpr std::size_t kHugePageFrom = std::size_t{256} << 10;
HugePageBlock AllocateForHugePages(std::size_t size);

// Makes the elements of a vector without giving them a value: a vector
// whose elements are all written next is not filled with zeros first.
template <class T>
struct Unfilled : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Unfilled<U>;
    };
    Unfilled() = default;
    template <class U>
    explicit Unfilled(const Unfilled<U>&) {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace platform
