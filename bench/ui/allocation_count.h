#pragma once

// The benchmarks of the toolkit replace the global operator new with one that
// counts, so that a benchmark can report heap allocations per frame. Link
// allocation_count.cpp into the benchmark executable.

namespace orvo::ui::bench {

// Heap allocations made by operator new since the process started.
long allocations();

}  // namespace orvo::ui::bench
