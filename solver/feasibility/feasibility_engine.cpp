#include "solver/feasibility/feasibility_engine.h"

#include <algorithm>
#include <cassert>
#include <numeric>

#include "solver/feasibility/placement_check.h"

namespace binpack {

namespace {

std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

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
  if (work_limit < sizes.size()) return false;  // a witness search reads every item at least
  // A witness is trusted only once checked: the search is free to be clever.
  const bool found = witness_search_.find(sizes, rooms, hint, witness, work_limit);
  last_witness_work_ = witness_search_.last_work();
  if (!found) return false;
  if (!is_placement(sizes, rooms, witness)) {
    assert(false && "the witness search returned a placement that overfills a room");
    return false;
  }
  ++counters.yes_by_witness;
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
  if (find_witness(sizes, rooms, hint, witness, limits.witness_work, counters)) {
    return Feasibility::yes;
  }
  if (limits.exact_nodes == 0) {
    ++counters.unknown_answers;
    return Feasibility::unknown;
  }
  // Largest first: the order in which the exact search's bounds are strongest.
  order_.resize(sizes.size());
  std::iota(order_.begin(), order_.end(), 0);
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::int32_t a, std::int32_t b) { return sizes[at(a)] > sizes[at(b)]; });
  switch (search_copy(sizes, rooms, witness, limits.exact_nodes, counters)) {
    case PlacementSearch::Completion::placed:
      ++counters.yes_by_search;
      return Feasibility::yes;
    case PlacementSearch::Completion::infeasible:
      assert(no_confirmed(sizes, rooms));
      ++counters.no_by_search;
      return Feasibility::no;
    case PlacementSearch::Completion::unknown:
      break;
  }
  ++counters.unknown_answers;
  return Feasibility::unknown;
}

PlacementSearch::Completion FeasibilityEngine::smallest_placement(
    std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
    std::span<std::int32_t> bins, std::uint64_t node_limit, SearchCounters& counters) {
  order_.resize(sizes.size());
  std::iota(order_.begin(), order_.end(), 0);
  return search_copy(sizes, rooms, bins, node_limit, counters);
}

PlacementSearch::Completion FeasibilityEngine::search_copy(std::span<const std::int32_t> sizes,
                                                           std::span<const std::int32_t> rooms,
                                                           std::span<std::int32_t> bins,
                                                           std::uint64_t node_limit,
                                                           SearchCounters& counters) {
  assert(bins.size() == sizes.size() && order_.size() == sizes.size());
  if (sizes.empty()) return PlacementSearch::Completion::placed;
  // Full rooms take nothing; leaving them out keeps the others in index order, so the smallest
  // placement over the rest, mapped back, is the smallest over all.
  copy_.bin_room.clear();
  room_of_.clear();
  for (std::size_t r = 0; r < rooms.size(); ++r) {
    if (rooms[r] <= 0) continue;
    copy_.bin_room.push_back(rooms[r]);
    room_of_.push_back(static_cast<std::int32_t>(r));
  }
  if (copy_.bin_room.empty()) return PlacementSearch::Completion::infeasible;
  const auto count = static_cast<std::int32_t>(sizes.size());
  copy_.bin_count = static_cast<std::int32_t>(copy_.bin_room.size());
  copy_.item_count = count;
  copy_.item_size.resize(sizes.size());
  copy_.item_origin.resize(sizes.size());
  copy_.item_bin.assign(sizes.size(), NO_BIN);
  for (std::int32_t p = 0; p < count; ++p) {
    copy_.item_size[at(p)] = sizes[at(order_[at(p)])];
    copy_.item_origin[at(p)] = order_[at(p)];
  }
  copy_.deepest_failure = 0;
  exact_.start(copy_);
  const std::int32_t greedy = exact_.place_first_fit_run(copy_, 0, count);
  const PlacementSearch::Completion result =
      greedy == count ? PlacementSearch::Completion::placed
                      : exact_.place_longer(copy_, greedy, count, node_limit);
  counters.question_nodes += exact_.counters().nodes;
  if (result == PlacementSearch::Completion::placed) {
    for (std::int32_t p = 0; p < count; ++p) {
      bins[at(order_[at(p)])] = room_of_[at(copy_.item_bin[at(p)])];
    }
    assert(is_placement(sizes, rooms, bins));
  }
  return result;
}

}  // namespace binpack
