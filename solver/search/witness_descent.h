// The final placement, found by a descent that a witness leads. The last attempt's items fit, so
// its answer is their lexicographically smallest placement: position by position the lowest bin
// from which the rest can still be placed. A witness shows one bin from which it can; only the
// bins below it need asking, and each either is refuted or gives a new witness.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/base/packing_state.h"
#include "solver/base/search_counters.h"
#include "solver/feasibility/feasibility_engine.h"
#include "solver/search/placement_search.h"

namespace binpack {

struct DescentLimits {
  QuestionLimits question;            // what each residual question may take
  std::int32_t exact_items_most = 0;  // residuals this short go to the exact ordered search
  // Steps all its questions may take together, counting a step per item of each residual for
  // the copy the engine makes; beyond, every open step goes to the exact ordered search.
  std::uint64_t work_most = 0;
};

// Pre: state.bin_room holds the capacities; `witness` is a placement of positions
// 0..state.item_count-1; positions 0..placed-1 of state.item_bin hold the lexicographically
// smallest placement of that prefix, as `search` holds it, and placed < item_count.
// Post: state.item_bin at positions 0..item_count-1 holds the lexicographically smallest
// placement of all of them, the one the exhaustive ordered search finds. May throw
// std::bad_alloc.
void descend_to_smallest(PackingState& state, std::int32_t placed,
                         std::span<const std::int32_t> witness, PlacementSearch& search,
                         FeasibilityEngine& engine, const DescentLimits& limits,
                         SearchCounters& counters);

}  // namespace binpack
