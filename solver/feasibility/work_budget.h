// The elementary steps a witness search may spend, and those it has spent.
#pragma once

#include <cstdint>

namespace binpack {

struct WorkBudget {
  std::uint64_t limit = 0;  // steps allowed in all
  std::uint64_t used = 0;   // steps spent so far; may pass limit by one unit's worth

  bool spent() const { return used >= limit; }
  void add(std::uint64_t steps) { used += steps; }
  std::uint64_t left() const { return used >= limit ? 0 : limit - used; }
};

}  // namespace binpack
