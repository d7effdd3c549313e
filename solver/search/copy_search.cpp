#include "solver/search/copy_search.h"

#include <cassert>
#include <numeric>

#include "solver/base/index.h"

namespace binpack {

ExactSearch::Result CopySearch::smallest_placement(std::span<const std::int32_t> sizes,
                                                   std::span<const std::int32_t> rooms,
                                                   std::span<std::int32_t> bins,
                                                   std::uint64_t node_limit,
                                                   SearchCounters& counters) {
  assert(bins.size() == sizes.size());
  if (sizes.empty()) return Result::placed;
  // Full rooms take nothing; leaving them out keeps the others in index order, so the smallest
  // placement over the rest, mapped back, is the smallest over all.
  copy_.bin_room.clear();
  room_of_.clear();
  for (std::size_t r = 0; r < rooms.size(); ++r) {
    if (rooms[r] <= 0) continue;
    copy_.bin_room.push_back(rooms[r]);
    room_of_.push_back(static_cast<std::int32_t>(r));
  }
  if (copy_.bin_room.empty()) return Result::infeasible;
  const auto count = static_cast<std::int32_t>(sizes.size());
  copy_.bin_count = static_cast<std::int32_t>(copy_.bin_room.size());
  copy_.item_count = count;
  copy_.item_size.assign(sizes.begin(), sizes.end());
  copy_.item_origin.resize(sizes.size());
  std::iota(copy_.item_origin.begin(), copy_.item_origin.end(), 0);
  copy_.item_bin.assign(sizes.size(), NO_BIN);
  copy_.deepest_failure = 0;
  search_.start(copy_);
  PlacementSearch::Completion result = PlacementSearch::Completion::placed;
  try {
    const std::int32_t greedy = search_.place_first_fit_run(copy_, 0, count);
    if (greedy < count) result = search_.place_longer(copy_, greedy, count, node_limit);
  } catch (const SearchStopped&) {
    counters.question_nodes += search_.counters().nodes;
    if (poll_ != nullptr) poll_->watch(watched_);
    throw;
  }
  counters.question_nodes += search_.counters().nodes;
  if (poll_ != nullptr) poll_->watch(watched_);  // the run's counters again, not the copy's
  switch (result) {
    case PlacementSearch::Completion::placed:
      for (std::int32_t p = 0; p < count; ++p) bins[at(p)] = room_of_[at(copy_.item_bin[at(p)])];
      return Result::placed;
    case PlacementSearch::Completion::infeasible:
      return Result::infeasible;
    case PlacementSearch::Completion::unknown:
      break;
  }
  return Result::unknown;
}

}  // namespace binpack
