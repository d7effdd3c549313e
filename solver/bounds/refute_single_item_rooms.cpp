// Rooms with less than twice the smallest remaining item take at most one item each, so together
// they hold no more than the heaviest matching of items to them; with the other rooms that must
// still reach the total size.
#include <algorithm>
#include <vector>

#include "solver/bounds/refuter.h"

namespace binpack {

namespace {

class SingleItemRooms final : public NodeRefuter {
 public:
  Refuter id() const override { return Refuter::single_item_rooms; }
  unsigned stages() const override { return EVERY_NODE; }

  void start_run(const PackingState& state) override {
    // A node's usable rooms are at most one per bin.
    const auto rooms = static_cast<std::size_t>(state.bin_count);
    single_.assign(rooms, 0);
    used_.assign(rooms, 0);
  }

  bool refutes(SearchNode& node) override {
    const std::int32_t* sizes = node.sorted_sizes();
    if (sizes == nullptr || node.items_left() == 0) return false;
    const NodeRooms& rooms = node.usable();
    if (!rooms.complete) return false;
    const std::int32_t item_count = node.items_left();
    const std::int64_t smallest = sizes[item_count - 1];
    std::int32_t singles = 0;
    std::int64_t single_total = 0;
    for (std::int32_t r = 0; r < rooms.count; ++r) {
      if (rooms.room[r] < 2 * smallest) {
        single_[static_cast<std::size_t>(singles++)] = rooms.room[r];
        single_total += rooms.room[r];
      }
    }
    if (singles == 0) return false;
    std::int32_t* single = single_.data();
    std::sort(single, single + singles);
    std::fill(used_.begin(), used_.begin() + singles, 0);
    // Largest items first, each into the tightest free room that takes it: with rooms that
    // accept every item up to their size, this greedy finds a heaviest matching.
    std::int64_t matched = 0;
    std::int32_t placed = 0;
    for (std::int32_t i = 0; i < item_count && placed < singles; ++i) {
      std::int32_t r =
          static_cast<std::int32_t>(std::lower_bound(single, single + singles, sizes[i]) - single);
      while (r < singles && used_[static_cast<std::size_t>(r)] != 0) ++r;
      if (r == singles) continue;
      used_[static_cast<std::size_t>(r)] = 1;
      matched += sizes[i];
      ++placed;
    }
    return matched + (rooms.total - single_total) < node.item_total();
  }

 private:
  std::vector<std::int32_t> single_;  // scratch: the one-item rooms, sorted
  std::vector<std::uint8_t> used_;    // scratch: which of them the matching has used
};

}  // namespace

std::unique_ptr<NodeRefuter> make_single_item_rooms_refuter() {
  return std::make_unique<SingleItemRooms>();
}

}  // namespace binpack
