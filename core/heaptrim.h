#pragma once

namespace zenrun {

// Fixes the C library's heap rules for a long-running client, before anything is allocated:
// blocks of 128 kB and more (a downloaded list, its decoded text) are mapped on their own and
// go back to the system when freed, and a free top of the heap above 128 kB is returned at
// once. Left to itself the library raises both limits to the largest block freed so far, so
// after one big list it keeps megabytes of free heap for good. At most two heaps (arenas)
// serve all threads; the client's worker threads allocate little.
void tuneheap();

// Hands the free pages inside the heap back to the system. The C library keeps what a large
// list's download and reading freed, scattered between live blocks, as resident memory
// otherwise. Takes about a millisecond for a heap of ten megabytes.
void returnfreeheap();

}  // namespace zenrun
