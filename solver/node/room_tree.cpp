#include "solver/node/room_tree.h"

#include <algorithm>

namespace binpack {

void RoomTree::assign(const std::vector<std::int32_t>& rooms) {
  bins_ = static_cast<std::int32_t>(rooms.size());
  leaves_ = 1;
  while (leaves_ < rooms.size()) leaves_ *= 2;
  node_.assign(2 * leaves_, -1);
  std::copy(rooms.begin(), rooms.end(), node_.begin() + static_cast<std::ptrdiff_t>(leaves_));
  for (std::size_t i = leaves_ - 1; i >= 1; --i)
    node_[i] = std::max(node_[2 * i], node_[2 * i + 1]);
}

std::int32_t RoomTree::first_fit(std::int32_t from, std::int32_t size) const {
  if (from >= bins_ || node_[1] < size) return -1;
  if (from == 0) {
    // From the root, always into the leftmost child that is big enough: half the steps of the
    // climb below, and the branches follow the same path from one item to the next.
    std::size_t i = 1;
    while (i < leaves_) {
      i *= 2;
      if (node_[i] < size) ++i;
    }
    return static_cast<std::int32_t>(i - leaves_);
  }
  std::size_t i = leaf(from);
  if (node_[i] < size) {
    // Climb until a right sibling holds a big enough room, then descend to its leftmost such leaf.
    for (;;) {
      if (i == 1) return -1;
      if ((i & 1) == 0 && node_[i + 1] >= size) {
        ++i;
        break;
      }
      i /= 2;
    }
    while (i < leaves_) {
      i *= 2;
      if (node_[i] < size) ++i;
    }
  }
  return static_cast<std::int32_t>(i - leaves_);
}

std::int32_t RoomTree::largest_below(std::int32_t bin) const {
  // The left siblings on the way up from the bin's leaf cover exactly the bins below it.
  std::int32_t best = 0;
  for (std::size_t i = leaf(bin); i > 1; i /= 2) {
    if ((i & 1) != 0) best = std::max(best, node_[i - 1]);
  }
  return best;
}

}  // namespace binpack
