#pragma once

#include <atomic>
#include <cstddef>

namespace eggfall::bench {

/// Heap allocations made by the whole process so far. Counting starts when a
/// benchmark binary links AllocationCounter.cpp, which replaces the global
/// operator new.
std::size_t AllocationCount();

}  // namespace eggfall::bench
