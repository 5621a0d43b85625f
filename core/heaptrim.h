#pragma once

namespace zenrun {

// Hands the free pages inside the heap back to the system. The C library keeps what a large
// list's download and reading freed, scattered between live blocks, as resident memory
// otherwise. Takes about a millisecond for a heap of ten megabytes.
void returnfreeheap();

}  // namespace zenrun
