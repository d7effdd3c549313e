#include "solver/search/placement_search.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <numeric>

#include "solver/base/index.h"

namespace binpack {

void PlacementSearch::start(const PackingState& state) {
  rooms_.reset(state.bin_room);
  usable_.reset(state.bin_count);
  budget_ =
      RunBudget::for_counts(state.bin_count, static_cast<std::int64_t>(state.item_size.size()));
  size_unit_ = 0;
  for (const std::int32_t size : state.item_size) {
    size_unit_ = std::gcd(size_unit_, size);
    if (size_unit_ == 1) break;  // the common case, settled by the first few sizes
  }
  memo_.reset(usable_.per_bin() ? at(state.bin_count) : 0, budget_.memo_bytes);
  refuters_.start_run(state);
  counters_ = SearchCounters{};
  poll_->watch(&counters_);
  // The per-depth arrays grow when a search first reaches that deep: a run that first fit
  // settles never touches them.
  frames_.clear();
  greedy_ = GreedyRun{};
  tried_worth_.clear();
  items_.items_changed_from(0);
}

void PlacementSearch::place(PackingState& state, std::int32_t position, std::int32_t bin) {
  state.item_bin[at(position)] = bin;
  rooms_.take(bin, state.item_size[at(position)]);
}

void PlacementSearch::unplace(const PackingState& state, std::int32_t position) {
  rooms_.give(state.item_bin[at(position)], state.item_size[at(position)]);
}

std::int32_t PlacementSearch::place_first_fit_run(PackingState& state, std::int32_t position,
                                                  std::int32_t end) {
  const std::int32_t* const size = state.item_size.data();
  std::int32_t* const bin_of = state.item_bin.data();
  GreedyRun run = greedy_;
  std::int32_t p = position;
  for (; p < end; ++p) {
    if ((p & 15) == 0) poll_->tick();  // a long run places a million items
    const std::int32_t s = size[at(p)];
    // Rooms have only shrunk since the last greedy placement, so no bin below its bin has more
    // room than run.below then had: an item larger than that can start looking at its bin. In
    // a run of equal sizes that always holds, and where sizes differ it mostly does, so most
    // items skip the descent from the root, and many stop at that very bin.
    const bool follows = p == run.position + 1;
    std::int32_t bin = 0;
    if (follows && s > run.below) {
      bin = rooms_.room(run.bin) >= s ? run.bin : rooms_.first_fit(run.bin, s);
    } else {
      bin = rooms_.first_fit(0, s);
    }
    if (bin < 0) break;
    bin_of[at(p)] = bin;
    rooms_.take(bin, s);
    // Bins below an unchanged bin are unchanged too.
    if (!follows || bin != run.bin) run.below = rooms_.largest_below(bin);
    run.position = p;
    run.bin = bin;
  }
  greedy_ = p < end ? GreedyRun{} : run;
  counters_.greedy_places += static_cast<std::uint64_t>(p - position);
  return p;
}

void PlacementSearch::items_changed_from(const PackingState& state, std::int32_t position) {
  items_.items_changed_from(position);
  greedy_ = GreedyRun{};
  if (usable_.per_bin()) memo_.clear();
  refuters_.start_attempt(state, position);
}

// Debug check: the live rooms agree with the capacities and the placement of 0..placed-1. It
// costs O(placed + B), so it runs in full at exact searches 1, 2, 4, 8, ...: checking every one
// would make a long run of drops behind a long prefix quadratic in a debug build.
bool PlacementSearch::rooms_consistent(const PackingState& state, std::int32_t placed) const {
  const std::uint64_t searches = counters_.exact_searches;
  if ((searches & (searches - 1)) != 0) return true;
  std::vector<std::int64_t> room(at(state.bin_count));
  for (std::int32_t b = 0; b < state.bin_count; ++b) room[at(b)] = rooms_.capacity(b);
  for (std::int32_t p = 0; p < placed; ++p) {
    const std::int32_t b = state.item_bin[at(p)];
    if (b < 0 || b >= state.bin_count) return false;
    room[at(b)] -= state.item_size[at(p)];
  }
  std::int64_t total = 0;
  for (std::int32_t b = 0; b < state.bin_count; ++b) {
    if (room[at(b)] < 0 || room[at(b)] != rooms_.room(b)) return false;
    total += room[at(b)];
  }
  for (std::int32_t b = 0; b < state.bin_count; ++b) {
    if (state.bin_room[at(b)] != rooms_.capacity(b)) return false;  // the state keeps capacities
  }
  return total == rooms_.total();
}

// A frame of the known placement, first backed into: it keeps the placement's bin, in case the
// prefix turns out infeasible. It has no record of tried rooms, which only means fewer skips, and
// its earlier bins were ruled out under the equal-size rule too, so its failure is not a fact
// about its rooms alone.
void PlacementSearch::resume(const PackingState& state, std::int32_t depth) {
  enter(depth);
  SearchFrame& frame = frames_[at(depth)];
  frame.saved_bin = state.item_bin[at(depth)];
  frame.tried_begin = 0;
  frame.impure = true;
}

void PlacementSearch::enter(std::int32_t depth) {
  SearchFrame& frame = frames_[at(depth)];
  frame.tried_begin = static_cast<std::int32_t>(tried_worth_.size());
  frame.dominant_bin = -1;
  frame.checked = false;
  frame.looked_long = false;
  frame.impure = false;
  frame.entered_at = counters_.nodes;
  frame.recheck_at = counters_.nodes + long_node_wait_;
}

// Reachable totals kept as lists may cost a fixed amount per exact search plus a share per node
// it has visited, so that a short search never pays for long lists.
std::size_t PlacementSearch::sums_allowance() const {
  return knobs::SUMS_ALLOWANCE_BASE +
         knobs::SUMS_ALLOWANCE_PER_NODE * static_cast<std::size_t>(counters_.nodes - nodes_before_);
}

// Runs the refuters on the node at `depth` and records its dominant bin.
bool PlacementSearch::node_fails(const PackingState& state, std::int32_t depth) {
  ++counters_.nodes;
  SearchFrame& frame = frames_[at(depth)];
  frame.checked = true;
  items_.fill(depth);
  items_.reach(depth, sums_allowance());
  SearchNode node(items_, depth, rooms_, state.item_size[at(depth)], usable_,
                  counters_.nodes - nodes_before_);
  const NodeRefuter* refuter = refuters_.refute(EVERY_NODE, node, counters_);
  if (refuter != nullptr) {
    if (refuter->worth_remembering() && node.usable().cut) {
      memo_.insert(depth, node.usable().room, node.usable().count);
    }
    return true;
  }
  frame.dominant_bin = node.usable().complete ? usable_.dominant_bin() : -1;
  return false;
}

// Runs the refuters of long nodes on the node at `depth`, whose subtree has taken long; waits
// twice as long before the next look.
bool PlacementSearch::long_node_fails(const PackingState& state, std::int32_t depth) {
  ++counters_.long_node_checks;
  SearchFrame& frame = frames_[at(depth)];
  const std::uint64_t subtree = counters_.nodes - frame.entered_at;
  frame.recheck_at = counters_.nodes + std::max(long_node_wait_, subtree);
  SearchNode node(items_, depth, rooms_, state.item_size[at(depth)], usable_,
                  counters_.nodes - nodes_before_);
  node.mark_long(subtree, !frame.looked_long);
  frame.looked_long = true;
  return refuters_.refute(LONG_NODE, node, counters_) != nullptr;
}

void PlacementSearch::remember_failure(const PackingState& state, std::int32_t depth) {
  if (!usable_.per_bin()) return;
  const NodeRooms& rooms = usable_.build(items_, depth, rooms_, state.item_size[at(depth)],
                                         counters_.nodes - nodes_before_);
  memo_.insert(depth, rooms.room, rooms.count);
}

// The next bin after `after` worth trying for the item at `depth`, or -1: it must have room,
// and no bin of equal worth may have failed at this node already.
std::int32_t PlacementSearch::next_bin(const PackingState& state, std::int32_t depth,
                                       std::int32_t after) {
  const std::int32_t size = state.item_size[at(depth)];
  const auto tried_first = tried_worth_.begin() + frames_[at(depth)].tried_begin;
  for (std::int32_t bin = rooms_.first_fit(after + 1, size); bin >= 0;
       bin = rooms_.first_fit(bin + 1, size)) {
    const std::int32_t worth = items_.worth(depth, rooms_.room(bin));
    if (std::find(tried_first, tried_worth_.end(), worth) == tried_worth_.end()) return bin;
    ++counters_.symmetry_skips;
  }
  return -1;
}

bool PlacementSearch::place_prefix(PackingState& state, std::int32_t count) {
  return search(state, count, count - 1, std::numeric_limits<std::uint64_t>::max()) ==
         Completion::placed;
}

PlacementSearch::Completion PlacementSearch::place_next(PackingState& state, std::int32_t count,
                                                        SearchInterrupt& interrupt) {
  interrupt_ = &interrupt;
  const Completion result =
      search(state, count, count - 1, std::numeric_limits<std::uint64_t>::max());
  interrupt_ = nullptr;
  return result;
}

PlacementSearch::Completion PlacementSearch::place_longer(PackingState& state, std::int32_t placed,
                                                          std::int32_t count,
                                                          std::uint64_t node_limit) {
  assert(placed < count);
  const Completion result = search(state, count, placed, node_limit);
  // Failures learnt here hold for this prefix, not for a shorter one.
  if (result != Completion::placed && usable_.per_bin()) memo_.clear();
  return result;
}

// The search over positions 0..count-1, resumed from the known placement of 0..start-1.
PlacementSearch::Completion PlacementSearch::search(PackingState& state, std::int32_t count,
                                                    std::int32_t start, std::uint64_t node_limit) {
  assert(count >= 1 && count <= state.item_count && start < count);
  assert(rooms_consistent(state, start));
  ++counters_.exact_searches;
  greedy_ = GreedyRun{};  // the search may move any item and give any room back
  nodes_before_ = counters_.nodes;
  std::uint64_t look_at =
      interrupt_ != nullptr ? interrupt_->next_look() : std::numeric_limits<std::uint64_t>::max();
  if (frames_.size() <= at(count)) frames_.resize(std::max(at(count) + 1, 2 * frames_.size()));
  items_.begin_prefix(state, count, rooms_.empty().largest, size_unit_, budget_.sums_bytes);

  // The whole prefix against the empty bins: most infeasible prefixes end here. It costs O(1)
  // beyond the refuters, since no depth's facts are needed for it (bar a short prefix's sorted
  // sizes), so a long placed prefix followed by many drops stays linear.
  if (count <= ItemFacts::SORTED_MAX) items_.fill(0);
  SearchNode whole(items_, rooms_);
  if (refuters_.refute(PREFIX_PROBE, whole, counters_) != nullptr) return Completion::infeasible;

  // Resume the exhaustive search where it stands on the known placement: everything before it in
  // search order has already failed for the shorter prefix, hence for this one. The frames below
  // the last one are set up only when the search first backs into them (see resume()).
  std::int32_t resumed_from = start;
  tried_worth_.clear();
  std::int32_t depth = start;
  enter(depth);
  std::int32_t last_bin = -1;  // the bin last tried at `depth`, -1 for none yet
  for (;;) {
    poll_->tick();
    bool stopped = counters_.nodes - nodes_before_ >= node_limit;
    if (poll_->ticks() >= look_at) [[unlikely]] {
      stopped = stopped || interrupt_->stop();
      look_at = interrupt_->next_look();
    }
    if (stopped) {
      // Out of nodes, or interrupted: take back the path below the known placement and put that
      // back.
      for (std::int32_t p = resumed_from; p < depth; ++p) unplace(state, p);
      for (std::int32_t p = resumed_from; p < start; ++p) place(state, p, frames_[at(p)].saved_bin);
      assert(rooms_consistent(state, start));
      return Completion::unknown;
    }
    SearchFrame& frame = frames_[at(depth)];
    bool failed = !frame.checked
                      ? node_fails(state, depth)
                      : counters_.nodes >= frame.recheck_at && long_node_fails(state, depth);
    // Once the dominant child has failed, so has the node.
    if (!failed && frame.dominant_bin >= 0 && frame.dominant_bin <= last_bin) {
      failed = true;
      ++counters_.dominance_cuts;
    }
    // Two items of equal size at consecutive positions: in the smallest placement the second
    // never has a lower bin than the first, or exchanging them would give a smaller one.
    const std::int32_t size = state.item_size[at(depth)];
    const std::int32_t floor_bin =
        depth > 0 && state.item_size[at(depth) - 1] == size ? state.item_bin[at(depth) - 1] : 0;
    const std::int32_t bin =
        failed ? -1 : next_bin(state, depth, std::max(last_bin, floor_bin - 1));
    if (bin >= 0) {
      place(state, depth, bin);
      if (++depth == count) break;
      enter(depth);
      last_bin = -1;
      continue;
    }

    // Every bin failed at this node. Bins skipped by the equal-size rule make the failure a fact
    // about this path, which the memo must not learn.
    if (floor_bin > 0 && rooms_.first_fit(0, size) < floor_bin) frame.impure = true;
    if (!failed && !frame.impure) remember_failure(state, depth);
    tried_worth_.resize(at(frame.tried_begin));
    if (depth == 0) {
      // No placement of the prefix exists: put the known placement back.
      for (std::int32_t p = 0; p < start; ++p) place(state, p, frames_[at(p)].saved_bin);
      assert(rooms_consistent(state, start));
      return Completion::infeasible;
    }
    const bool impure = frame.impure;
    --depth;
    if (depth < resumed_from) resume(state, resumed_from = depth);
    ++counters_.backtracks;
    counters_.longest_unwind = std::max<std::int64_t>(counters_.longest_unwind, count - 1 - depth);
    if (impure) frames_[at(depth)].impure = true;
    last_bin = state.item_bin[at(depth)];
    unplace(state, depth);
    items_.fill(depth);
    items_.reach(depth, sums_allowance());
    tried_worth_.push_back(items_.worth(depth, rooms_.room(last_bin)));
  }
  assert(rooms_consistent(state, count));
  return Completion::placed;
}

}  // namespace binpack
