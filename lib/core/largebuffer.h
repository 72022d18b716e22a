#pragma once

#include <cstddef>
#include <future>

// Fresh memory reaches a process one 4 KB page at a time, each on its first touch; for a buffer of
// megabytes those thousands of faults cost more than filling it (several times more on a virtual
// machine). Asks for huge pages where the buffer spans them and maps the rest in one call. Only a
// hint: the buffer's contents are never changed, and a kernel that refuses changes nothing. Call
// it before the first write, on buffers of a megabyte or more; smaller ones are left alone.
void PrepareLargeBuffer(void* data, std::size_t size);

// Makes the calling thread's heap hold at least size bytes of mapped memory that later small
// allocations take instead of faulting it in page by page: for code that is about to allocate
// that much in many small pieces (the pages of a novel). From the first call on, large blocks
// come from the heaps too, and the heaps keep what is freed until ReleaseFreeHeap.
void WarmHeap(std::size_t size);

// WarmHeap with the memory mapped on a thread of its own while the caller goes on: the caller's
// heap holds it at once, and takes its pages faulted in or not. The result waits for that thread
// as it goes.
std::future<void> WarmHeapAhead(std::size_t size);

// Gives what is free in every heap back to the system.
void ReleaseFreeHeap();
