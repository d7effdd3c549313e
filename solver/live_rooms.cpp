#include "solver/live_rooms.h"

#include <algorithm>
#include <cassert>

namespace binpack {

void LiveRooms::reset(const std::vector<std::int32_t>& capacity) {
  capacity_ = capacity;
  room_ = capacity;
  tree_.assign(capacity);
  capacity_total_ = 0;
  capacity_largest_ = 0;
  for (const std::int32_t c : capacity) {
    capacity_total_ += c;
    capacity_largest_ = std::max(capacity_largest_, c);
  }
  total_ = capacity_total_;
}

void LiveRooms::take(std::int32_t bin, std::int32_t size) {
  std::int32_t& room = room_[static_cast<std::size_t>(bin)];
  assert(room >= size);
  room -= size;
  tree_.set(bin, room);
  total_ -= size;
}

void LiveRooms::give(std::int32_t bin, std::int32_t size) {
  std::int32_t& room = room_[static_cast<std::size_t>(bin)];
  room += size;
  assert(room <= capacity_[static_cast<std::size_t>(bin)]);
  tree_.set(bin, room);
  total_ += size;
}

}  // namespace binpack
