#pragma once
// Fresh memory for every iteration of a benchmark that builds figures or
// pictures, as a real run has.
//
// A run of the program is a short process: every page of its large arrays is
// touched for the first time, and on the virtual machines we run on each
// first touch of a 4 KiB page costs tens of microseconds. A benchmark loop
// would instead reuse the pages the previous iteration touched (the C
// library keeps freed memory, the large-block pool keeps one empty chunk)
// and miss that cost. So each such iteration is timed from its first
// allocation to its result, and then, with the timer stopped, the result is
// destroyed and the freed memory given back to the system.
//
//     give_memory_back(); // what the set-up freed
//     for (auto _ : state) {
//         std::optional<DiagramFigure> fig;
//         fig.emplace(build_Lab_diagram(s)); // timed
//         end_iteration_fresh(state, fig); // not timed
//     }
//
// Repaints of a figure already on screen keep plain loops: a window's
// process keeps its memory between paints.

#include <malloc.h>

#include <optional>

#include <benchmark/benchmark.h>

#include "memory/large_blocks.h"

namespace virelle::bench {

// Gives what has been freed back to the system: the large-block pool's kept
// chunk (blocks of 2 MiB and more are unmapped when freed anyway) and the C
// library's free pages, so that the next allocations touch fresh pages.
inline void give_memory_back()
{
    memory::release_kept_chunk();
    ::malloc_trim(0);
}

// Ends an iteration with the timer stopped: destroys what it made and gives
// the memory back. Not after SkipWithError, which stops the timer for good
// (leave the loop then).
template <class... Made>
void end_iteration_fresh(benchmark::State& state, std::optional<Made>&... made)
{
    state.PauseTiming();
    (benchmark::DoNotOptimize(made), ...);
    (made.reset(), ...);
    give_memory_back();
    state.ResumeTiming();
}

} // namespace virelle::bench
