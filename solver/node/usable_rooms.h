// The rooms of a node that can matter to the items still to be placed. With up to PER_BIN_MAX
// bins every bin's room is cut down to its worth, the largest total the remaining items can put
// there, and those worth something are kept; with more bins the rooms that can take the smallest
// remaining item are gathered through the room tree instead: up to GATHER_MAX of them, or, for a
// node with more items left, up to one more than its items as far as the search's effort so far
// pays for them.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/base/knobs.h"
#include "solver/base/stop_poll.h"
#include "solver/node/item_facts.h"
#include "solver/node/live_rooms.h"

namespace binpack {

struct NodeRooms {
  const std::int32_t* room = nullptr;  // `count` rooms, each at least the smallest item
  std::int32_t count = 0;
  std::int64_t total = 0;  // sum of room[0 .. count-1]
  bool complete = false;   // false: too many usable rooms were found and `room` is not filled
  // true: every bin worth something, cut to its worth, in bin order; the rest are worth nothing
  // (a failure-memo key)
  bool cut = false;
};

class UsableRooms {
 public:
  static constexpr std::int32_t PER_BIN_MAX = knobs::USABLE_PER_BIN_MAX;
  static constexpr std::int32_t GATHER_MAX = knobs::USABLE_GATHER_MAX;
  // Rooms gathered beyond GATHER_MAX per node the exact search has entered.
  static constexpr std::uint64_t GATHER_PER_NODE = knobs::USABLE_GATHER_PER_NODE;
  // Rooms looked at one by one after a usable room before the room tree finds the next.
  static constexpr std::int32_t LOOK_ALONG = knobs::USABLE_LOOK_ALONG;

  void reset(std::int32_t bin_count);
  bool per_bin() const { return per_bin_; }

  // Pre: facts are filled at `depth`; `effort` is the number of nodes the exact search has
  // entered. Post: dominant_bin() is the bin whose child decides the node (an item that alone
  // fills a room as well as any subset can may as well go there), or -1.
  const NodeRooms& build(const ItemFacts& items, std::int32_t depth, const LiveRooms& rooms,
                         std::int32_t size, std::uint64_t effort);
  std::int32_t dominant_bin() const { return dominant_; }

  // build() ticks `poll` every 256 rooms it gathers from now on (null: none).
  void watch(StopPoll* poll) { poll_ = poll; }
 private:
  bool per_bin_ = true;
  std::vector<std::int32_t> room_;  // the kept or gathered rooms first; sized for every bin
  NodeRooms rooms_;
  std::int32_t dominant_ = -1;
  StopPoll* poll_ = nullptr;  // ticked while many rooms are gathered
};

}  // namespace binpack
