#pragma once

// Empties the processor's caches between the frames of a benchmark, so that
// two sizes of one page are timed from the same start: a small page that
// fits the caches is otherwise timed warm beside a large one read back from
// memory, and the ratio between them then measures the caches rather than
// the work.
//
//   state.PauseTiming();
//   bench::EmptyCaches();
//   state.ResumeTiming();
//
// Thread contract: the benchmark's own thread.

namespace bench {

// Writes a line of every 64 bytes of a buffer twice the size of the largest
// cache, so that what runs next reads its data from memory.
void EmptyCaches();

}  // namespace bench
