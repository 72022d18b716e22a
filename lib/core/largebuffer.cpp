/*
 * Wraps three Linux memory calls: madvise hints for one buffer, a larger top padding for malloc,
 * and a heap trim. PrepareLargeBuffer rounds the buffer inward, to whole 2 MB pages for the
 * huge-page hint and to whole 4 KB pages for the populate hint, so that neither hint reaches
 * memory outside it.
 */
#include "largebuffer.h"

#include <cstdint>
#include <cstdlib>

#include <malloc.h>

#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
// Defined by number so the call still builds against older headers; its return value is ignored,
// so a refusal changes nothing.
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it with EINVAL
#endif

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kSmallest = 1024 * 1024;

std::uintptr_t RoundUp(std::uintptr_t value, std::uintptr_t unit)
{
    // The unit must be a power of two: RoundUp(5000, 4096) gives 9095 & ~4095 = 8192.
    return (value + unit - 1) & ~(unit - 1);
}

std::uintptr_t RoundDown(std::uintptr_t value, std::uintptr_t unit)
{
    return value & ~(unit - 1);
}

} // namespace

void PrepareLargeBuffer(void* data, std::size_t size)
{
    if (!data || size < kSmallest)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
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

void GrowHeapsInLargeSteps()
{
    mallopt(M_TOP_PAD, 32 * 1024 * 1024);
}

void ReleaseFreeHeap()
{
    malloc_trim(0);
}
