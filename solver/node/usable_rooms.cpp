#include "solver/node/usable_rooms.h"

#include <algorithm>

namespace binpack {

void UsableRooms::reset(std::int32_t bin_count) {
  per_bin_ = bin_count <= PER_BIN_MAX;
  room_.assign(static_cast<std::size_t>(bin_count), 0);
  rooms_ = NodeRooms{};
  dominant_ = -1;
}

const NodeRooms& UsableRooms::build(const ItemFacts& items, std::int32_t depth,
                                    const LiveRooms& rooms, std::int32_t size,
                                    std::uint64_t effort) {
  std::int32_t* room = room_.data();
  std::int64_t total = 0;
  dominant_ = -1;
  rooms_ = NodeRooms{room, 0, 0, false, per_bin_};
  if (per_bin_) {
    const bool exact = items.reachable_known(depth);
    // Deep in a search most bins are worth nothing; the tests look only at the others.
    std::int32_t kept = 0;
    for (std::int32_t b = 0; b < rooms.bin_count(); ++b) {
      const std::int32_t worth = items.worth(depth, rooms.room(b));
      if (worth == 0) continue;
      room[kept++] = worth;
      total += worth;
      // No set of remaining items fills this room better than the item at `depth` alone. Any
      // placement can then swap that item with the room's contents, so the node has a completion
      // only if the child that puts the item here has one.
      if (dominant_ < 0 && exact && worth == size && rooms.room(b) >= size) dominant_ = b;
    }
    rooms_.count = kept;
  } else {
    const std::int32_t smallest = items.smallest(depth);
    // A room more than the items left is as many as the counting tests can use; gathering that
    // many at a node with many items left is paid for by the nodes the search has spent.
    const std::uint64_t paid = GATHER_MAX + GATHER_PER_NODE * effort;
    const auto most = static_cast<std::int32_t>(std::max<std::uint64_t>(
        GATHER_MAX, std::min({paid, static_cast<std::uint64_t>(items.items_left(depth)) + 1,
                              static_cast<std::uint64_t>(rooms.bin_count())})));
    std::int32_t gathered = 0;
    std::int32_t exact_fit = -1;
    const std::int32_t* live = rooms.live().room;
    const std::int32_t bins = rooms.bin_count();
    for (std::int32_t b = rooms.first_fit(0, smallest); b >= 0;) {
      // With many usable rooms none of the tests on them can bite: give up gathering.
      if (gathered == most) return rooms_;
      // An item that fills a room exactly may as well go there: swapping it with whatever a
      // placement puts in that room keeps the placement valid.
      if (live[b] == size && exact_fit < 0) exact_fit = b;
      if ((gathered & 255) == 255) tick(poll_);
      room[gathered++] = live[b];
      total += live[b];
      // The next usable room: a few rooms along first, where usable rooms lie close together,
      // then the room tree, where they lie far apart.
      std::int32_t next = b + 1;
      const std::int32_t near_end = std::min(bins, next + LOOK_ALONG);
      while (next < near_end && live[next] < smallest) ++next;
      b = next < near_end ? next : rooms.first_fit(near_end, smallest);
    }
    dominant_ = exact_fit;
    rooms_.count = gathered;
  }
  rooms_.total = total;
  rooms_.complete = true;
  return rooms_;
}

}  // namespace binpack
