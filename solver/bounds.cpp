#include "solver/bounds.h"

#include <algorithm>

namespace binpack {

bool refuted(const RemainingItems& items, const RoomView& rooms) {
  if (items.total == 0) return false;
  if (items.largest > rooms.largest) return true;
  if (items.total > rooms.total) return true;
  if (rooms.bin_count <= SCANNED_BINS) {
    // Room too small for even the smallest item is waste.
    std::int64_t usable = 0;
    for (std::int32_t b = 0; b < rooms.bin_count; ++b) {
      if (rooms.room[b] >= items.smallest) usable += rooms.room[b];
    }
    if (items.total > usable) return true;
  }
  return false;
}

bool single_item_rooms_refute(const std::int32_t* sizes, std::int32_t item_count,
                              std::int64_t total, const std::int32_t* cut_room,
                              std::int32_t bin_count, std::int64_t cut_total,
                              std::int32_t* scratch) {
  if (item_count == 0) return false;
  const std::int64_t smallest = sizes[item_count - 1];
  std::int32_t singles = 0;
  std::int64_t single_total = 0;
  for (std::int32_t b = 0; b < bin_count; ++b) {
    if (cut_room[b] > 0 && cut_room[b] < 2 * smallest) {
      scratch[singles++] = cut_room[b];
      single_total += cut_room[b];
    }
  }
  if (singles == 0) return false;
  std::sort(scratch, scratch + singles);
  std::int32_t* used = scratch + singles;
  std::fill(used, used + singles, 0);
  // Largest items first, each into the tightest free room that takes it: with rooms that accept
  // every item up to their size, this greedy finds a heaviest matching.
  std::int64_t matched = 0;
  std::int32_t placed = 0;
  for (std::int32_t i = 0; i < item_count && placed < singles; ++i) {
    std::int32_t r =
        static_cast<std::int32_t>(std::lower_bound(scratch, scratch + singles, sizes[i]) - scratch);
    while (r < singles && used[r] != 0) ++r;
    if (r == singles) continue;
    used[r] = 1;
    matched += sizes[i];
    ++placed;
  }
  return matched + (cut_total - single_total) < total;
}

bool threshold_counts_refute(const std::int32_t* sizes, std::int32_t item_count,
                             const std::int32_t* room, std::int32_t room_count) {
  constexpr int THRESHOLDS = 8;
  int checked = 0;
  for (std::int32_t i = 0; i < item_count && checked < THRESHOLDS; ++i) {
    if (i + 1 < item_count && sizes[i + 1] == sizes[i]) continue;
    ++checked;
    const std::int64_t need = i + 1;  // items of size sizes[i] or more
    std::int64_t places = 0;
    for (std::int32_t r = 0; r < room_count && places < need; ++r) places += room[r] / sizes[i];
    if (places < need) return true;
  }
  return false;
}

}  // namespace binpack
