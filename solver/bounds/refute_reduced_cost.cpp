// Reduced-cost pruning: the weights of the prefix's pattern LP, applied at every node. The items
// left must go into the rooms left, and no room holds more weight than its worth, so items that
// outweigh the rooms' worth cannot be placed. The LP's bound is nearly tight on most instances,
// which leaves the rooms little weight to spare: a node whose placed items waste more than that
// is closed at once, however many items are left below it.
#include "solver/bounds/refuter.h"

namespace binpack {

namespace {

class ReducedCost final : public NodeRefuter {
 public:
  explicit ReducedCost(PatternWeights& weights) : weights_(weights) {}
  Refuter id() const override { return Refuter::reduced_cost; }
  unsigned stages() const override { return EVERY_NODE; }
  bool worth_remembering() const override { return true; }

  bool refutes(SearchNode& node) override {
    if (!weights_.ready()) return false;
    const std::int64_t items = weights_.items_from(node.depth());
    if (items == 0) return false;
    const NodeRooms& rooms = node.usable();
    if (!rooms.complete) return false;
    std::int64_t worth = 0;
    for (std::int32_t r = 0; r < rooms.count; ++r) {
      worth += weights_.worth(node.depth(), rooms.room[r]);
      if (worth >= items) return false;
    }
    return true;
  }

 private:
  PatternWeights& weights_;
};

}  // namespace

std::unique_ptr<NodeRefuter> make_reduced_cost_refuter(PatternWeights& weights) {
  return std::make_unique<ReducedCost>(weights);
}

}  // namespace binpack
