#include "solver/node/live_rooms.h"

#include <algorithm>

namespace binpack {

void LiveRooms::reset(const std::vector<std::int32_t>& capacity) {
  capacity_ = capacity;
  tree_.assign(capacity);
  capacity_total_ = 0;
  capacity_largest_ = 0;
  for (const std::int32_t c : capacity) {
    capacity_total_ += c;
    capacity_largest_ = std::max(capacity_largest_, c);
  }
  total_ = capacity_total_;
}

}  // namespace binpack
