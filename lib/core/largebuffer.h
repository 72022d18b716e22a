#pragma once

#include <cstddef>

// Fresh memory reaches a process one 4 KB page at a time, each on its first touch; for a buffer of
// megabytes those thousands of faults cost more than filling it (several times more on a virtual
// machine). Asks for huge pages where the buffer spans them and maps the rest in one call. Only a
// hint: the buffer's contents are never changed, and a kernel that refuses changes nothing. Call
// it before the first write, on buffers of a megabyte or more; smaller ones are left alone.
void PrepareLargeBuffer(void* data, std::size_t size);

// Every heap of the process grows by tens of megabytes at a time from now on, not by a fraction
// of one: each growth takes the lock on the process's mappings, which every thread's first touch
// of a fresh page waits for. Address space only: nothing more is touched.
void GrowHeapsInLargeSteps();

// Gives what is free in every heap back to the system.
void ReleaseFreeHeap();
