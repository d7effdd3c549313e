// With many bins, the few rooms that can take the smallest remaining item are gathered: their
// total must reach the total size, and a room of r takes no more than r / smallest items.
#include "solver/bounds/refuter.h"

namespace binpack {

namespace {

class ScarceRooms final : public NodeRefuter {
 public:
  Refuter id() const override { return Refuter::scarce_rooms; }
  unsigned stages() const override { return EVERY_NODE; }

  bool refutes(SearchNode& node) override {
    const NodeRooms& rooms = node.usable();
    if (!rooms.complete || rooms.cut) return false;
    if (rooms.total < node.item_total()) return true;
    std::int64_t places = 0;
    for (std::int32_t r = 0; r < rooms.count; ++r) places += rooms.room[r] / node.smallest();
    return places < node.items_left();
  }
};

}  // namespace

std::unique_ptr<NodeRefuter> make_scarce_rooms_refuter() {
  return std::make_unique<ScarceRooms>();
}

}  // namespace binpack
