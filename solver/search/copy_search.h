// The exact search behind the feasibility engine: the placement search run on a copy of a
// question, its own state and rooms, apart from the attempt's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/base/knobs.h"
#include "solver/base/packing_state.h"
#include "solver/base/stop_poll.h"
#include "solver/feasibility/exact_search.h"
#include "solver/search/placement_search.h"

namespace binpack {

class CopySearch final : public ExactSearch {
 public:
  // `poll`, when not null, is ticked by the copies' searches too, and shown `watched`, the
  // counters of the run, again after each.
  explicit CopySearch(const SearchPatience& patience, StopPoll* poll = nullptr,
                      const SearchCounters* watched = nullptr)
      : search_(patience, poll), poll_(poll), watched_(watched) {}

  Result smallest_placement(std::span<const std::int32_t> sizes,
                            std::span<const std::int32_t> rooms, std::span<std::int32_t> bins,
                            std::uint64_t node_limit, SearchCounters& counters) override;

 private:
  PlacementSearch search_;
  StopPoll* poll_;
  const SearchCounters* watched_;
  PackingState copy_;                  // the question: rooms not full, in index order; the items
  std::vector<std::int32_t> room_of_;  // per bin of copy_, the room it stands for
};

}  // namespace binpack
