// The rooms left in the bins while a search runs. This is the only copy of them during a search:
// PackingState::bin_room keeps the capacities, and every placement and undo goes through here.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "solver/node/room_tree.h"

namespace binpack {

// The aggregates of a set of rooms, one per bin, that the cheapest refuters need.
struct RoomView {
  const std::int32_t* room = nullptr;  // per bin
  std::int32_t bin_count = 0;
  std::int64_t total = 0;    // sum of room[0 .. bin_count-1]
  std::int32_t largest = 0;  // max of room[0 .. bin_count-1]
};

class LiveRooms {
 public:
  // Post: every bin's room equals its capacity.
  void reset(const std::vector<std::int32_t>& capacity);

  std::int32_t bin_count() const { return static_cast<std::int32_t>(capacity_.size()); }
  std::int32_t room(std::int32_t bin) const { return tree_.room(bin); }
  std::int32_t capacity(std::int32_t bin) const { return capacity_[static_cast<std::size_t>(bin)]; }
  std::int64_t total() const { return total_; }
  std::int32_t largest() const { return tree_.largest(); }

  // The lowest bin >= `from` whose room is at least `size` (>= 1), or -1: O(log B).
  std::int32_t first_fit(std::int32_t from, std::int32_t size) const {
    return tree_.first_fit(from, size);
  }

  // The largest room of the bins below `bin` (0 if there are none): O(log B).
  std::int32_t largest_below(std::int32_t bin) const { return tree_.largest_below(bin); }

  // Pre: room(bin) >= size. Lowers the bin's room by `size`.
  void take(std::int32_t bin, std::int32_t size) {
    assert(room(bin) >= size);
    tree_.set(bin, room(bin) - size);
    total_ -= size;
  }
  // Undoes take(bin, size).
  void give(std::int32_t bin, std::int32_t size) {
    assert(room(bin) + size <= capacity(bin));
    tree_.set(bin, room(bin) + size);
    total_ += size;
  }

  RoomView live() const { return {tree_.rooms(), bin_count(), total_, largest()}; }
  RoomView empty() const {
    return {capacity_.data(), bin_count(), capacity_total_, capacity_largest_};
  }

 private:
  std::vector<std::int32_t> capacity_;  // per bin, as read; fixed for the run
  std::int64_t capacity_total_ = 0;     // sum of capacity_
  std::int32_t capacity_largest_ = 0;   // max of capacity_
  RoomTree tree_;                       // per bin: capacity minus the sizes placed there, >= 0
  std::int64_t total_ = 0;              // sum of the rooms
};

}  // namespace binpack
