#include "solver/search/pack_items.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <utility>

#include "solver/base/index.h"
#include "solver/search/placement_search.h"

namespace binpack {

namespace {

// The longest prefix of the active order whose total is at most the bins' total capacity:
// where a longer prefix is tried at once, the one most likely to settle the attempt. Found only
// when first asked for, so that a run first fit settles never reads its items again, and kept
// up to date across drops in amortised O(1) per drop.
class FittingPrefix {
 public:
  explicit FittingPrefix(const PackingState& state) {
    for (const std::int32_t capacity : state.bin_room) capacity_ += capacity;
  }

  // The prefix's length in the current active order.
  std::int32_t end(const PackingState& state) {
    while (end_ < state.item_count && total_ + state.item_size[at(end_)] <= capacity_) {
      total_ += state.item_size[at(end_++)];
    }
    return end_;
  }
  // Pre: the item of size `dropped` left `position`, and the last active item took its place.
  void dropped(const PackingState& state, std::int32_t position, std::int32_t dropped) {
    if (end_ > state.item_count) {  // the prefix held every active item: it loses one
      end_ = state.item_count;
      total_ -= dropped;
    } else if (position < end_) {  // the last item came into the prefix
      total_ += state.item_size[at(position)] - dropped;
      while (total_ > capacity_) total_ -= state.item_size[at(--end_)];
    }
  }

 private:
  std::int64_t capacity_ = 0;
  std::int32_t end_ = 0;    // positions 0..end_-1 form a prefix of total at most capacity_
  std::int64_t total_ = 0;  // their sizes' sum
};

// Tries at longer prefixes may take together as many nodes as the rest of the run has, plus a
// start in step with the active items: when they fail, the run costs at most about twice what
// it would without them. A try that runs out of nodes is made again, with twice as many, once
// the rest of the run has earned them; by then the known placement is longer, too.
class TryBudget {
 public:
  TryBudget(const PackingState& state, const SearchPatience& patience)
      : next_(
            std::min(patience.try_nodes_first_most,
                     patience.try_nodes_first + patience.try_nodes_per_item *
                                                    static_cast<std::uint64_t>(state.item_count))),
        start_(next_) {}

  // The nodes the next try may take, or 0 while it must wait.
  std::uint64_t limit(const SearchCounters& counters) const {
    const std::uint64_t rest = counters.nodes - spent_;
    return next_ > 0 && start_ + rest >= spent_ + next_ ? next_ : 0;
  }
  // A try costs its nodes, and its start as much as a node per 64 items of its prefix: the bounds
  // on the whole prefix read every item, and where they settle a try at once, it has no nodes.
  void spent(std::uint64_t nodes, std::int32_t prefix, bool out_of_nodes) {
    spent_ += nodes + static_cast<std::uint64_t>(prefix) / knobs::TRY_ITEMS_PER_NODE;
    if (out_of_nodes) next_ *= 2;
  }

 private:
  std::uint64_t next_;       // what the next try may take
  std::uint64_t start_;      // what the tries may take beyond the rest of the run
  std::uint64_t spent_ = 0;  // what they have taken
};

// Every attempt fails exactly at the longest prefix of the active order that can be placed at
// all: in a failed attempt every node fails, so the exhaustive search visits every placement of
// every prefix. That prefix only grows from one attempt to the next, because a drop at position
// f leaves positions 0..f-1 alone, and its lexicographically smallest placement carries over.
// So each attempt extends the placement it inherited, instead of searching from scratch.
//
// Where first fit stops, the attempt first tries the longest prefix whose total fits the bins,
// within a budget of nodes; when the attempt is to succeed, that is all the active items. A
// tight prefix's bounds are far stronger than a shorter one's, whose subtrees hold slack that
// the later items would have filled. Its placement, when it has one, is that prefix's
// lexicographically smallest, which the prefix-by-prefix search would have reached; a proof
// that it is infeasible bounds the failure from above, and the next try is one item shorter.
//
// An attempt that fails at f has proved that positions 0..f-1 cannot take the item it drops along
// with them. The item that takes its place is the last active one, and the items after f keep
// their order, largest first, so from one such drop to the next the last item only grows. When it
// is no smaller than the item dropped, the next attempt fails at f as well, with nothing to search:
// had it a placement, the smaller item would have fitted in the larger one's room.
void pack(PackingState& state, PlacementSearch& search, const SearchPatience& patience) {
  const std::int32_t total_items = state.item_count;
  FittingPrefix fitting(state);
  TryBudget budget(state, patience);
  std::int32_t placed = 0;  // positions 0..placed-1 hold the smallest placement of that prefix
  // The last attempt's failure: positions 0..placed-1 cannot take an item of this size with them
  // (0 before the first failure).
  std::int32_t refused_size = 0;
  while (state.item_count > 0) {
    search.poll().tick();
    ++search.counters().attempts;
    // Prefixes this long or longer have been proved infeasible in this attempt.
    std::int32_t infeasible_from = state.item_count + 1;
    if (refused_size > 0 && placed < state.item_count &&
        state.item_size[at(placed)] >= refused_size) {
      infeasible_from = placed + 1;
      ++search.counters().repeated_failures;
    }
    while (placed < state.item_count) {
      placed = search.place_first_fit_run(state, placed, state.item_count);
      if (placed == state.item_count || placed + 1 >= infeasible_from) break;
      const std::int32_t target = std::min(fitting.end(state), infeasible_from - 1);
      const std::uint64_t limit = budget.limit(search.counters());
      if (target > placed + 1 && limit > 0) {
        const std::uint64_t before = search.counters().nodes;
        const auto result = search.place_longer(state, placed, target, limit);
        const std::uint64_t nodes = search.counters().nodes - before;
        budget.spent(nodes, target, result == PlacementSearch::Completion::unknown);
        SearchCounters& counters = search.counters();
        ++counters.fitting_tries;
        counters.fitting_nodes += nodes;
        if (result == PlacementSearch::Completion::placed) {
          ++counters.fitting_placed;
          placed = target;
          continue;
        }
        // Proved infeasible: the next try, one item shorter, comes at once while the budget
        // allows. The prefix just refuted was barely infeasible, so the one below it is the
        // tightest still open: its bounds are the strongest, and when it can be placed, one
        // search finds its smallest placement, where growing the placement item by item would
        // search once per item under the weaker bounds of the shorter prefixes.
        if (result == PlacementSearch::Completion::infeasible) {
          ++counters.fitting_refuted;
          infeasible_from = target;
          continue;
        }
      }
      if (!search.place_prefix(state, placed + 1)) break;
      ++placed;
    }
    if (placed == state.item_count) break;

    // The attempt failed; the item at the first position that cannot be added is dropped, and
    // the last active item takes its place.
    state.deepest_failure = placed;
    const std::int32_t last = --state.item_count;
    const std::int32_t dropped = state.item_size[at(placed)];
    refused_size = dropped;
    state.item_bin[at(last)] = NO_BIN;
    std::swap(state.item_size[at(last)], state.item_size[at(placed)]);
    std::swap(state.item_origin[at(last)], state.item_origin[at(placed)]);
    search.items_changed_from(state, placed);
    fitting.dropped(state, placed, dropped);
  }
  state.item_count = total_items;
}

}  // namespace

bool pack_items(PackingState& state, SearchCounters* counters, const SearchPatience& patience,
                StopPoll* poll) {
  try {
    PlacementSearch search(patience, poll);
    search.start(state);
    try {
      pack(state, search, patience);
    } catch (const SearchStopped&) {
      if (counters != nullptr) *counters = search.counters();
      throw;
    }
    if (counters != nullptr) *counters = search.counters();
  } catch (const std::bad_alloc&) {
    return false;  // the state is unusable; the caller rejects the run
  }
  return true;
}

}  // namespace binpack
