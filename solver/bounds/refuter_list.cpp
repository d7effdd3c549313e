#include "solver/bounds/refuter.h"

namespace binpack {

RefuterList::RefuterList(FailureMemo& memo, const SearchPatience& patience) {
  // Cheapest first: O(1) or a short scan, then a pass over the rooms, then a lookup, then tests
  // over the few remaining items, then the exact test. At a long node, the LP comes before the
  // exact test with its larger limit: the last proof's weights mostly settle it at once.
  refuters_.push_back(make_largest_and_total_refuter());
  refuters_.push_back(make_reachable_fill_refuter());
  refuters_.push_back(make_scarce_rooms_refuter());
  refuters_.push_back(make_failure_memo_refuter(memo));
  refuters_.push_back(make_reduced_cost_refuter(weights_));
  refuters_.push_back(make_size_thresholds_refuter());
  refuters_.push_back(make_single_item_rooms_refuter());
  refuters_.push_back(make_dual_feasible_refuter(patience));
  refuters_.push_back(make_completion_oracle_refuter(patience));
  refuters_.push_back(make_exact_fill_refuter());
  refuters_.push_back(make_pattern_lp_refuter(weights_, patience));
  refuters_.push_back(make_long_completion_refuter(patience));
}

void RefuterList::watch(StopPoll& poll) {
  for (const auto& refuter : refuters_) refuter->watch(poll);
}

void RefuterList::start_run(const PackingState& state) {
  for (const auto& refuter : refuters_) refuter->start_run(state);
}

void RefuterList::start_attempt(const PackingState& state, std::int32_t changed_from) {
  for (const auto& refuter : refuters_) refuter->start_attempt(state, changed_from);
}

const NodeRefuter* RefuterList::refute(Stage stage, SearchNode& node, SearchCounters& counters) {
  for (const auto& refuter : refuters_) {
    if ((refuter->stages() & stage) == 0) continue;
    if (refuter->refutes(node)) {
      ++counters.refuted_by(refuter->id());
      return refuter.get();
    }
  }
  return nullptr;
}

}  // namespace binpack
