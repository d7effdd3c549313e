// The total size against what the rooms can hold: with few bins every room counts only what the
// remaining items can fill of it exactly, so the waste that the sizes force is charged against
// the slack.
#include "solver/bounds/refuter.h"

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

}  // namespace

std::unique_ptr<NodeRefuter> make_reachable_fill_refuter() {
  return std::make_unique<ReachableFill>();
}

}  // namespace binpack
