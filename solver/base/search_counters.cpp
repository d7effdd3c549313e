#include "solver/base/search_counters.h"

namespace binpack {

std::string_view refuter_name(Refuter refuter) {
  switch (refuter) {
    case Refuter::largest_and_total:
      return "largest_and_total";
    case Refuter::scarce_rooms:
      return "scarce_rooms";
    case Refuter::reachable_fill:
      return "reachable_fill";
    case Refuter::failure_memo:
      return "failure_memo";
    case Refuter::size_thresholds:
      return "size_thresholds";
    case Refuter::single_item_rooms:
      return "single_item_rooms";
    case Refuter::dual_feasible:
      return "dual_feasible";
    case Refuter::completion_oracle:
      return "completion_oracle";
    case Refuter::reduced_cost:
      return "reduced_cost";
    case Refuter::pattern_lp:
      return "pattern_lp";
    case Refuter::size_counts:
      return "size_counts";
    case Refuter::pattern_lp_again:
      return "pattern_lp_again";
    case Refuter::long_completion:
      return "long_completion";
    case Refuter::exact_fill:
      return "exact_fill";
    case Refuter::count:
      break;
  }
  return "unknown";
}

}  // namespace binpack
