#include "largebuffer.h"

#include <cstdint>
#include <cstdlib>

#include <malloc.h>

#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it with EINVAL
#endif

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kSmallest = 1024 * 1024;

std::uintptr_t RoundUp(std::uintptr_t value, std::uintptr_t unit)
{
    return (value + unit - 1) & ~(unit - 1);
}

std::uintptr_t RoundDown(std::uintptr_t value, std::uintptr_t unit)
{
    return value & ~(unit - 1);
}

} // namespace

namespace {

void MapPages(std::uintptr_t begin, std::size_t size)
{
    const std::uintptr_t end = begin + size;
    // Only whole pages inside the buffer: the bytes around it may be someone else's.
    const std::uintptr_t hugeBegin = RoundUp(begin, kHugePage);
    const std::uintptr_t hugeEnd = RoundDown(end, kHugePage);
    if (hugeEnd > hugeBegin)
        ::madvise(reinterpret_cast<void*>(hugeBegin), hugeEnd - hugeBegin, MADV_HUGEPAGE);
    const std::uintptr_t pageBegin = RoundUp(begin, kPage);
    const std::uintptr_t pageEnd = RoundDown(end, kPage);
    if (pageEnd > pageBegin)
        ::madvise(reinterpret_cast<void*>(pageBegin), pageEnd - pageBegin, MADV_POPULATE_WRITE);
}

// Served from the heap rather than a mapping of its own, and kept there when freed: the default
// gives it back at once. Where the block was, 0 when there was none.
std::uintptr_t ReserveInHeap(std::size_t size)
{
    static const bool tuned = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
        return true;
    }();
    (void)tuned;
    void* block = std::malloc(size);
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    return at;
}

} // namespace

void PrepareLargeBuffer(void* data, std::size_t size)
{
    if (!data || size < kSmallest)
        return;
    MapPages(reinterpret_cast<std::uintptr_t>(data), size);
}

void WarmHeap(std::size_t size)
{
    if (size < kSmallest)
        return;
    if (const std::uintptr_t at = ReserveInHeap(size))
        MapPages(at, size);
}

std::future<void> WarmHeapAhead(std::size_t size)
{
    if (size < kSmallest)
        return {};
    const std::uintptr_t at = ReserveInHeap(size);
    if (!at)
        return {};
    // Faulting pages in changes no byte in them, so the heap may hand them out meanwhile.
    return std::async(std::launch::async, [at, size] { MapPages(at, size); });
}

void ReleaseFreeHeap()
{
    malloc_trim(0);
}
