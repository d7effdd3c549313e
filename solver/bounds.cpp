#include "solver/bounds.h"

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

}  // namespace binpack
