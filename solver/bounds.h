// Cheap proofs that the items still to be placed cannot go into the rooms left. Each test is a
// necessary condition of any placement, so cutting a node it refutes never loses a placement.
#pragma once

#include <cstdint>

namespace binpack {

// What the bounds need to know of the items still to be placed.
struct RemainingItems {
  std::int64_t total = 0;     // sum of their sizes
  std::int32_t largest = 0;   // 0 when there are none
  std::int32_t smallest = 0;  // INT32_MAX when there are none
};

// What the bounds need to know of the rooms left.
struct RoomView {
  const std::int32_t* room = nullptr;  // per bin
  std::int32_t bin_count = 0;
  std::int64_t total = 0;  // sum of room[0 .. bin_count-1]
  std::int32_t largest = 0;
};

// Bin counts up to this are scanned in full by the bounds; above it only aggregates are used,
// so a node costs O(1) there.
inline constexpr std::int32_t SCANNED_BINS = 64;

// True when no placement of `items` into `rooms` exists by one of: the largest item against the
// largest room, the total size against the room that can take at least the smallest item.
bool refuted(const RemainingItems& items, const RoomView& rooms);

// Rooms with less than twice the smallest remaining item take at most one item each, so
// together they can hold no more than the best matching of items to them. `cut_room` holds
// every room already cut down to what the remaining items can fill, `cut_total` their sum,
// `sizes` the remaining item sizes in non-increasing order. True when the matching plus the
// other rooms cannot hold `total`. `scratch` must have room for 2 * bin_count entries.
bool single_item_rooms_refute(const std::int32_t* sizes, std::int32_t item_count,
                              std::int64_t total, const std::int32_t* cut_room,
                              std::int32_t bin_count, std::int64_t cut_total,
                              std::int32_t* scratch);

// Items of size t or more number no more than the rooms can take of them: a room of r takes at
// most r / t. Checked for the few largest distinct sizes of `sizes` (non-increasing), where a
// shortage of big enough rooms shows first. True when some size has too few places.
bool threshold_counts_refute(const std::int32_t* sizes, std::int32_t item_count,
                             const std::int32_t* room, std::int32_t room_count);

}  // namespace binpack
