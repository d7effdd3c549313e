// The one working record of a run: bins, items in search order, chosen bins and the
// bookkeeping of the elimination loop. The front end fills it; the solver works on it in place.
#pragma once

#include <cstdint>
#include <vector>

namespace binpack {

// Marks an item that was dropped and has no bin.
inline constexpr std::int32_t NO_BIN = -1;

struct PackingState {
  // Number of bins, >= 1 and equal to bin_room.size() once an instance has been read.
  std::int32_t bin_count = 0;
  // Capacity of each bin (>= 1); the search keeps the rooms left in a copy of its own, so this
  // holds the capacities whenever the state is seen outside the search.
  std::vector<std::int32_t> bin_room;
  // Active positions are 0 .. item_count-1; equals N = item_size.size() outside pack_items.
  std::int32_t item_count = 0;
  // Size (>= 1) of the item standing at each position; only ever exchanged together with
  // item_origin.
  std::vector<std::int32_t> item_size;
  // Input index of the item at each position; always a permutation of 0 .. N-1.
  std::vector<std::int32_t> item_origin;
  // Bin chosen for each position (never permuted), or NO_BIN at the positions of dropped items.
  // Before any bin is chosen the ordering borrows it as scratch; it leaves NO_BIN everywhere.
  std::vector<std::int32_t> item_bin;
  // After a failed attempt: the greatest position at which the search found no bin for its item.
  std::int32_t deepest_failure = 0;
};

}  // namespace binpack
