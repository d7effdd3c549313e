// The total size against the rooms that can matter. With few bins every room counts only what
// the remaining items can fill of it exactly; with many bins the usable rooms are gathered, and a
// room of r also takes no more than r / smallest items.
#include "solver/refuter.h"

namespace binpack {

namespace {

class ReachableFill final : public NodeRefuter {
 public:
  Refuter id() const override { return Refuter::reachable_fill; }
  unsigned stages() const override { return EVERY_NODE; }

  bool refutes(SearchNode& node) override {
    const NodeRooms& rooms = node.usable();
    return rooms.complete && rooms.cut && node.item_total() > rooms.total;
  }
};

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

std::unique_ptr<NodeRefuter> make_reachable_fill_refuter() {
  return std::make_unique<ReachableFill>();
}

std::unique_ptr<NodeRefuter> make_scarce_rooms_refuter() {
  return std::make_unique<ScarceRooms>();
}

}  // namespace binpack
