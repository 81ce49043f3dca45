#include "platform/Memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace platform {

void KeepFreedMemoryForReuse() {
    // Every block comes from the heap, however large: a block that came from
    // its own mapping would go back to the system when freed, and the next
    // conversion would pay again for every fresh page of its file and text.
    // Up to 1 GiB of free heap stays with the process, so a second
    // conversion of even a very large instrument reuses the first one's memory.
    // All threads share one heap, so the blocks that a conversion's helper
    // threads free are reused as well; a heap per thread kept them apart.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

void PreferHugePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void FreeBlock::operator()(char* data) const { std::free(data); }

HugePageBlock AllocateForHugePages(std::size_t size) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    void* data = nullptr;
    if (size >= kHugePageFrom && size <= SIZE_MAX - kHuge) {
        const std::size_t whole = (size + kHuge - 1) & ~(kHuge - 1);
        data = std::aligned_alloc(kHuge, whole);
        if (data) PreferHugePages(data, whole);
    } else {
        data = std::malloc(size == 0 ? 1 : size);
    }
    if (!data) throw std::bad_alloc();
    return HugePageBlock(static_cast<char*>(data));
}

}  // namespace platform
