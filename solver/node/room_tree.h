// A max tree over the rooms of the bins, so "the first bin from here on that can take this size"
// costs O(log B) instead of a scan over all bins.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace binpack {

class RoomTree {
 public:
  // Builds the tree over `rooms` (all >= 0).
  void assign(const std::vector<std::int32_t>& rooms);

  std::int32_t room(std::int32_t bin) const { return node_[leaf(bin)]; }
  std::int32_t largest() const { return node_[1]; }
  // Every bin's room, contiguous: the leaves of the tree.
  const std::int32_t* rooms() const { return &node_[leaves_]; }
  // Inline: first fit calls it once per item, a million times on large easy inputs.
  void set(std::int32_t bin, std::int32_t room) {
    std::size_t i = leaf(bin);
    node_[i] = room;
    // The new maximum travels up in a register: only siblings are loaded, never a node just
    // stored.
    std::int32_t best = room;
    for (; i > 1; i /= 2) {
      best = std::max(best, node_[i ^ 1]);
      if (node_[i / 2] == best) break;
      node_[i / 2] = best;
    }
  }

  // The lowest bin index >= `from` whose room is at least `size` (>= 1), or -1 if there is none.
  std::int32_t first_fit(std::int32_t from, std::int32_t size) const;
  // The largest room of the bins below `bin` (0 if there are none): O(log B).
  std::int32_t largest_below(std::int32_t bin) const;

 private:
  std::size_t leaf(std::int32_t bin) const { return leaves_ + static_cast<std::size_t>(bin); }

  std::size_t leaves_ = 1;  // a power of two >= the bin count
  std::int32_t bins_ = 0;
  std::vector<std::int32_t> node_;  // node_[i] = max(node_[2i], node_[2i+1]); padding leaves -1
};

}  // namespace binpack
