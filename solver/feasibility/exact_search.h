// The complete side of a feasibility question: an exhaustive ordered search on a copy of it,
// asked what no bound and no witness settles. The exact search lives in a later layer, which
// supplies it (search/copy_search.h).
#pragma once

#include <cstdint>
#include <span>

#include "solver/base/search_counters.h"

namespace binpack {

class ExactSearch {
 public:
  enum class Result : std::uint8_t {
    placed,      // a placement was found
    infeasible,  // proved: none exists
    unknown,     // the nodes allowed ran out first
  };

  virtual ~ExactSearch() = default;

  // Pre: every size >= 1, every room >= 0; bins.size() == sizes.size().
  // Post, placed: bins[i] is the room of item i in the lexicographically smallest placement of
  // the items in the order given, rooms tried in index order: the one the exhaustive ordered
  // search finds. infeasible: none exists. unknown: `node_limit` nodes did not settle it. Adds
  // the nodes it entered to counters.question_nodes. May throw std::bad_alloc.
  virtual Result smallest_placement(std::span<const std::int32_t> sizes,
                                    std::span<const std::int32_t> rooms,
                                    std::span<std::int32_t> bins, std::uint64_t node_limit,
                                    SearchCounters& counters) = 0;
};

}  // namespace binpack
