// The exchange search's moves under item weights: each unplaced item is worth its size times a
// base plus the moves it has ended unplaced, and a move places the most worth it can. The scan of
// a bin reads the unplaced items by worth through tables built once per move, so that one bin
// costs a pass over the unplaced items, whatever their sizes.
#include <algorithm>
#include <cstdint>

#include "solver/base/knobs.h"
#include "solver/feasibility/exchange_search.h"

namespace binpack {
namespace {

// Ages stop here: a size below 2^31 times this stays below 2^61, and two such worths add up
// without overflow.
constexpr std::int64_t kLongestAge = (std::int64_t{1} << 30) - knobs::EXCHANGE_WEIGHT_BASE;

}  // namespace

std::int64_t ExchangeSearch::worth(std::int32_t item) const {
  return std::int64_t{size_[item]} * (knobs::EXCHANGE_WEIGHT_BASE + unplaced_for_[item]);
}

void ExchangeSearch::rank_pool() {
  const auto m = static_cast<std::int32_t>(pool_.size());
  heaviest_.resize(static_cast<std::size_t>(m) + 1);
  runner_up_.resize(static_cast<std::size_t>(m) + 1);
  heaviest_[m] = m;
  runner_up_[m] = m;
  // From the back: an item at least as heavy as the heaviest after it takes the lead, the larger
  // size winning ties, since the pool is largest first.
  for (std::int32_t p = m - 1; p >= 0; --p) {
    const std::int32_t lead = heaviest_[p + 1];
    const std::int32_t second = runner_up_[p + 1];
    const std::int64_t w = worth(pool_[p]);
    if (lead == m || w >= worth(pool_[lead])) {
      heaviest_[p] = p;
      runner_up_[p] = lead;
    } else {
      heaviest_[p] = lead;
      runner_up_[p] = second == m || w >= worth(pool_[second]) ? p : second;
    }
  }
}

void ExchangeSearch::age_unplaced(const PartialPlacement& placement) {
  for (const std::int32_t item : placement.unplaced()) {
    if (unplaced_for_[item] < kLongestAge) ++unplaced_for_[item];
  }
}

void ExchangeSearch::consider_weighted(const PartialPlacement& placement, std::int32_t bin,
                                       const std::int32_t* out, std::int32_t out_count,
                                       WorkBudget& work) {
  const auto m = static_cast<std::int32_t>(pool_.size());
  std::int64_t out_size = 0;
  std::int64_t out_worth = 0;
  for (std::int32_t k = 0; k < out_count; ++k) {
    out_size += placement.size(out[k]);
    out_worth += worth(out[k]);
  }
  const std::int64_t space = placement.free(bin) + out_size;
  work.add(1);
  if (space < placement.size(pool_[m - 1])) return;
  // Equal sizes put back for the ones out change nothing but the items' names.
  const std::int64_t first_out = out_count > 0 ? placement.size(out[0]) : -1;
  const std::int64_t second_out = out_count > 1 ? placement.size(out[1]) : -1;
  std::uint64_t steps = 0;
  // Whether the exchange may be made at all: not a mere renaming, and no tabu item, unless it
  // leaves less size unplaced than ever since the last kick (worth gains are common, and would
  // lift the tabu nearly always).
  const auto eligible = [&](std::int32_t first, std::int32_t second) {
    const std::int64_t first_size = placement.size(first);
    const std::int64_t second_size = second >= 0 ? placement.size(second) : -1;
    const std::int32_t in_count = second >= 0 ? 2 : 1;
    if (in_count == out_count && ((first_size == first_out && second_size == second_out) ||
                                  (first_size == second_out && second_size == first_out))) {
      return false;
    }
    const std::int64_t in_size = first_size + std::max<std::int64_t>(second_size, 0);
    const std::int64_t record = placement.unplaced_total() - (in_size - out_size) < best_total_;
    return allowed(first, bin, record) && (second < 0 || allowed(second, bin, record));
  };
  const auto offer = [&](std::int32_t first, std::int32_t second) {
    ++steps;
    const std::int64_t gain = worth(first) + (second >= 0 ? worth(second) : 0) - out_worth;
    propose(bin, out, out_count, first, second, gain);
  };
  // One in: the heaviest item that fits; only where it may not go in, the others that fit.
  const std::int32_t fits = placement.first_fitting(pool_, 0, space);
  if (fits < m && eligible(pool_[heaviest_[fits]], PartialPlacement::kNone)) {
    offer(pool_[heaviest_[fits]], PartialPlacement::kNone);
  } else {
    for (std::int32_t p = fits; p < m; ++p) {
      ++steps;
      if (eligible(pool_[p], PartialPlacement::kNone)) offer(pool_[p], PartialPlacement::kNone);
    }
  }
  // Two in: for each first item, its heaviest partner among those that fit beside it. The first
  // items fall in size, so the first partner that fits only moves forward in the pool: one pass.
  const std::int64_t smallest = placement.size(pool_[m - 1]);
  std::int32_t from = m;
  for (std::int32_t a = placement.first_fitting(pool_, 0, space - smallest); a < m; ++a) {
    ++steps;
    const std::int64_t beside = space - placement.size(pool_[a]);
    while (from > 0 && placement.size(pool_[from - 1]) <= beside) {
      --from;
      ++steps;
    }
    if (from >= m) continue;
    const std::int32_t c = heaviest_[from] != a ? heaviest_[from] : runner_up_[from];
    if (c < m && eligible(pool_[a], pool_[c])) offer(pool_[a], pool_[c]);
  }
  // Counted twice: measured, a step here takes about as long as two of the scan by sizes, whose
  // steps the budgets are made of.
  work.add(2 * steps);
}

}  // namespace binpack
