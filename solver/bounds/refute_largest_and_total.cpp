// The largest item against the largest room, and the total size against the room that can take
// at least the smallest item. O(1), plus a scan of the rooms when bins are few.
#include "solver/base/knobs.h"
#include "solver/bounds/refuter.h"

namespace binpack {

namespace {

class LargestAndTotal final : public NodeRefuter {
 public:
  Refuter id() const override { return Refuter::largest_and_total; }
  unsigned stages() const override { return PREFIX_PROBE | EVERY_NODE; }

  bool refutes(SearchNode& node) override {
    if (node.items_left() == 0) return false;
    const RoomView& rooms = node.rooms();
    if (node.largest() > rooms.largest) return true;
    if (node.item_total() > rooms.total) return true;
    if (rooms.bin_count > knobs::SCANNED_BINS) return false;
    // Room too small for even the smallest item is waste.
    std::int64_t usable = 0;
    for (std::int32_t b = 0; b < rooms.bin_count; ++b) {
      if (rooms.room[b] >= node.smallest()) usable += rooms.room[b];
    }
    return node.item_total() > usable;
  }
};

}  // namespace

std::unique_ptr<NodeRefuter> make_largest_and_total_refuter() {
  return std::make_unique<LargestAndTotal>();
}

}  // namespace binpack
