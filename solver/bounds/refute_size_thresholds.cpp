// Items of size t or more number no more than the rooms can take of them: a room of r takes at
// most r / t. Checked for the few largest distinct sizes, where a shortage of big enough rooms
// shows first.
#include "solver/base/knobs.h"
#include "solver/bounds/refuter.h"

namespace binpack {

namespace {

class SizeThresholds final : public NodeRefuter {
 public:
  Refuter id() const override { return Refuter::size_thresholds; }
  unsigned stages() const override { return EVERY_NODE; }

  bool refutes(SearchNode& node) override {
    const std::int32_t* sizes = node.sorted_sizes();
    if (sizes == nullptr) return false;
    const NodeRooms& rooms = node.usable();
    if (!rooms.complete) return false;
    const std::int32_t item_count = node.items_left();
    int checked = 0;
    for (std::int32_t i = 0; i < item_count && checked < knobs::SIZE_THRESHOLDS; ++i) {
      if (i + 1 < item_count && sizes[i + 1] == sizes[i]) continue;
      ++checked;
      const std::int64_t need = i + 1;  // items of size sizes[i] or more
      std::int64_t places = 0;
      for (std::int32_t r = 0; r < rooms.count && places < need; ++r) {
        places += rooms.room[r] / sizes[i];
      }
      if (places < need) return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<NodeRefuter> make_size_thresholds_refuter() {
  return std::make_unique<SizeThresholds>();
}

}  // namespace binpack
