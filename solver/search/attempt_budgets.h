// What an attempt's tries and witness searches may spend, and the prefix whose total fits the
// bins that bounds them; the elimination loop in pack_items.cpp holds one of each per run.
#pragma once

#include <algorithm>
#include <cstdint>

#include "solver/base/index.h"
#include "solver/base/knobs.h"
#include "solver/base/packing_state.h"
#include "solver/base/search_counters.h"

namespace binpack {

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

// Witness searches may take together as much work as the rest of the run has done, plus a start,
// in steps of the witness search: a node of the search counts as WITNESS_STEPS_PER_NODE of them,
// an item that first fit placed as one. Where drops are many and each is settled at once, the
// questions then cost no more than the drops themselves.
class WitnessBudget {
 public:
  // The start follows the size of the question, items times bins, so that a small run that its
  // search settles at once never pays for a long witness search.
  explicit WitnessBudget(const PackingState& state)
      : start_(
            std::min(knobs::WITNESS_STEPS_FIRST,
                     knobs::WITNESS_STEPS_PER_SLOT * static_cast<std::uint64_t>(state.item_count) *
                         static_cast<std::uint64_t>(state.bin_count))) {}

  // What the next witness search may take, at most `most`.
  std::uint64_t limit(const SearchCounters& counters, std::uint64_t most) const {
    const std::uint64_t earned =
        start_ + knobs::WITNESS_STEPS_PER_NODE * counters.nodes + counters.greedy_places;
    return earned > spent_ ? std::min(most, earned - spent_) : 0;
  }
  // A search that found no witness costs WITNESS_MISS_WEIGHT times its steps: where witnesses
  // keep missing, as on prefixes that are barely infeasible, the searches grow rarer, and the
  // run pays for them no more than a fraction of what its own search does.
  void spent(std::uint64_t steps, bool found) {
    spent_ += found ? steps : knobs::WITNESS_MISS_WEIGHT * steps;
  }

 private:
  std::uint64_t start_;
  std::uint64_t spent_ = 0;
};

}  // namespace binpack
