// A node whose cut rooms equal those of a node at the same depth that already failed fails too:
// the items left depend only on the depth, and rooms of equal worth are interchangeable.
#include "solver/bounds/refuter.h"

namespace binpack {

namespace {

class FailureMemoLookup final : public NodeRefuter {
 public:
  explicit FailureMemoLookup(FailureMemo& memo) : memo_(memo) {}

  Refuter id() const override { return Refuter::failure_memo; }
  unsigned stages() const override { return EVERY_NODE; }

  bool refutes(SearchNode& node) override {
    const NodeRooms& rooms = node.usable();
    return rooms.complete && rooms.cut && memo_.contains(node.depth(), rooms.room, rooms.count);
  }

 private:
  FailureMemo& memo_;
};

}  // namespace

std::unique_ptr<NodeRefuter> make_failure_memo_refuter(FailureMemo& memo) {
  return std::make_unique<FailureMemoLookup>(memo);
}

}  // namespace binpack
