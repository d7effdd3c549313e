#include "solver/feasibility/feasibility_engine.h"

#include <algorithm>
#include <cassert>
#include <numeric>

#include "solver/base/index.h"
#include "solver/base/knobs.h"
#include "solver/feasibility/placement_check.h"

namespace binpack {

namespace {

// Whether the total or the largest item alone shows that the items cannot be placed.
bool exceeds_rooms(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms) {
  std::int64_t total = 0;
  std::int32_t largest = 0;
  for (const std::int32_t size : sizes) {
    total += size;
    largest = std::max(largest, size);
  }
  std::int64_t room_total = 0;
  std::int32_t room_largest = 0;
  for (const std::int32_t room : rooms) {
    room_total += room;
    room_largest = std::max(room_largest, room);
  }
  return total > room_total || largest > room_largest;
}

// Debug check of a "no": where the set is small, plain enumeration agrees.
[[maybe_unused]] bool no_confirmed(std::span<const std::int32_t> sizes,
                                   std::span<const std::int32_t> rooms) {
  if (sizes.size() > ENUMERATION_ITEMS_MOST || rooms.size() > ENUMERATION_ROOMS_MOST) return true;
  return !exists_placement(sizes, rooms);
}

}  // namespace

bool FeasibilityEngine::find_witness(std::span<const std::int32_t> sizes,
                                     std::span<const std::int32_t> rooms,
                                     std::span<const std::int32_t> hint,
                                     std::span<std::int32_t> witness, std::uint64_t work_limit,
                                     SearchCounters& counters) {
  assert(witness.size() == sizes.size() && (hint.empty() || hint.size() == sizes.size()));
  last_witness_work_ = 0;
  if (work_limit < knobs::WITNESS_PASSES_LEAST * (sizes.size() + rooms.size())) return false;
  // A witness is trusted only once checked: the search is free to be clever.
  const bool found = witness_search_.find(sizes, rooms, hint, witness, work_limit);
  last_witness_work_ = witness_search_.last_work();
  if (!found) return false;
  if (!is_placement(sizes, rooms, witness)) {
    assert(false && "the witness search returned a placement that overfills a room");
    return false;
  }
  ++counters.yes_by_witness;
  counters.yes_by_weights +=
      witness_search_.last_method() == WitnessSearch::Method::weighted_exchange;
  return true;
}

Feasibility FeasibilityEngine::decide(std::span<const std::int32_t> sizes,
                                      std::span<const std::int32_t> rooms,
                                      std::span<const std::int32_t> hint,
                                      std::span<std::int32_t> witness, const QuestionLimits& limits,
                                      SearchCounters& counters) {
  ++counters.questions;
  last_witness_work_ = 0;
  if (exceeds_rooms(sizes, rooms)) {
    ++counters.no_by_total;
    return Feasibility::no;
  }
  // A witness search that misses takes all of its work, and a set that cannot be placed mostly
  // falls to the exact search's bounds on the whole set, which cost a few passes: where the
  // witness search may take more than a glance, it glances first, then the bounds are asked, and
  // only then does it take the rest.
  const std::uint64_t glance =
      knobs::WITNESS_GLANCE_PASSES * (static_cast<std::uint64_t>(sizes.size()) + rooms.size());
  const bool bounds_first = limits.exact_nodes > 0 && limits.witness_work > glance;
  const std::uint64_t first_work = bounds_first ? glance : limits.witness_work;
  if (find_witness(sizes, rooms, hint, witness, first_work, counters)) return Feasibility::yes;
  if (limits.exact_nodes == 0) {
    ++counters.unknown_answers;
    return Feasibility::unknown;
  }
  sort_largest_first(sizes);
  if (bounds_first) {
    // No nodes: the first fit the exact search starts from, and its bounds on the whole set.
    const Feasibility at_root =
        ask_exact(sizes, rooms, witness, 0, counters.no_by_bounds, counters);
    if (at_root != Feasibility::unknown) return at_root;
    const std::uint64_t glanced = last_witness_work_;
    const bool found =
        find_witness(sizes, rooms, hint, witness,
                     limits.witness_work - std::min(limits.witness_work, glanced), counters);
    last_witness_work_ += glanced;
    if (found) return Feasibility::yes;
  }
  const Feasibility answer =
      ask_exact(sizes, rooms, witness, limits.exact_nodes, counters.no_by_search, counters);
  if (answer == Feasibility::unknown) ++counters.unknown_answers;
  return answer;
}

// Largest first: the order in which the exact search's bounds are strongest.
void FeasibilityEngine::sort_largest_first(std::span<const std::int32_t> sizes) {
  order_.resize(sizes.size());
  std::iota(order_.begin(), order_.end(), 0);
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::int32_t a, std::int32_t b) { return sizes[at(a)] > sizes[at(b)]; });
  sorted_.resize(sizes.size());
  placed_.resize(sizes.size());
  for (std::size_t k = 0; k < order_.size(); ++k) sorted_[k] = sizes[at(order_[k])];
}

Feasibility FeasibilityEngine::ask_exact([[maybe_unused]] std::span<const std::int32_t> sizes,
                                         std::span<const std::int32_t> rooms,
                                         std::span<std::int32_t> witness, std::uint64_t nodes,
                                         std::uint64_t& no_counter, SearchCounters& counters) {
  switch (exact_.smallest_placement(sorted_, rooms, placed_, nodes, counters)) {
    case ExactSearch::Result::placed:
      for (std::size_t k = 0; k < order_.size(); ++k) witness[at(order_[k])] = placed_[k];
      assert(is_placement(sizes, rooms, witness));
      ++counters.yes_by_search;
      return Feasibility::yes;
    case ExactSearch::Result::infeasible:
      assert(no_confirmed(sizes, rooms));
      ++no_counter;
      return Feasibility::no;
    case ExactSearch::Result::unknown:
      break;
  }
  return Feasibility::unknown;
}

}  // namespace binpack
