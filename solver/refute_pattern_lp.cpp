// The pattern LP (see pattern_lp.h) on the whole prefix against the empty bins: it proves the
// barely infeasible prefixes that counting and dual feasible functions leave open, where the
// search would otherwise have to exhaust every placement. It needs the sizes and rooms grouped
// into classes, and it stays within a share of the work the search itself has done, so that on
// instances where it proves nothing it never costs more than it saves.
#include <algorithm>
#include <functional>
#include <vector>

#include "solver/pattern_lp.h"
#include "solver/pattern_weights.h"
#include "solver/refuter.h"

namespace binpack {

namespace {

// At most this many distinct sizes plus room classes: the dense basis inverse is their square.
constexpr std::size_t ROWS_MAX = 400;
// The worth rows of the reduced-cost refuter.
constexpr std::size_t TABLE_BYTES = std::size_t{8} << 20;
// Pivots one question may take: a base, plus a multiple of its rows.
constexpr std::int64_t PIVOTS_BASE = 200;
constexpr std::int64_t PIVOTS_PER_ROW = 20;

class PatternLpRefuter final : public NodeRefuter {
 public:
  explicit PatternLpRefuter(PatternWeights& weights) : weights_(weights) {}
  Refuter id() const override { return Refuter::pattern_lp; }
  unsigned stages() const override { return PREFIX_PROBE; }

  void start_run(const PackingState& state) override {
    scratch_ = state.bin_room;
    std::sort(scratch_.begin(), scratch_.end(), std::greater<>());
    capacities_.clear();
    for (const std::int32_t room : scratch_) {
      if (room == 0) break;
      if (capacities_.empty() || capacities_.back().room != room) capacities_.push_back({room, 0});
      ++capacities_.back().count;
    }
  }

  void start_attempt(const PackingState&) override { weights_.clear(); }

  bool refutes(SearchNode& node) override {
    weights_.clear();
    const std::int32_t count = node.items_left();
    if (count == 0) return false;
    scratch_.assign(node.sizes(), node.sizes() + count);
    std::sort(scratch_.begin(), scratch_.end(), std::greater<>());
    sizes_.clear();
    for (const std::int32_t size : scratch_) {
      if (sizes_.empty() || sizes_.back().size != size) sizes_.push_back({size, 0});
      ++sizes_.back().demand;
    }
    // The rooms of the probe are the capacities: classes of them, largest first, were made once
    // per run; those too small for every item are left out.
    const std::int32_t smallest = sizes_.back().size;
    rooms_.clear();
    for (const RoomSupply& room : capacities_) {
      if (room.room < smallest) break;
      rooms_.push_back(room);
      if (sizes_.size() + rooms_.size() > ROWS_MAX) return false;
    }
    if (rooms_.empty()) return true;
    if (sizes_.size() + rooms_.size() > ROWS_MAX) return false;
    const auto rows = static_cast<std::int64_t>(sizes_.size() + rooms_.size());
    if (lp_.refutes(sizes_, rooms_, PIVOTS_BASE + PIVOTS_PER_ROW * rows)) return true;
    weights_.set(sizes_, lp_.weights(), node.sizes(), count, rooms_.front().room, TABLE_BYTES);
    return false;
  }

 private:
  PatternWeights& weights_;
  PatternLp lp_;
  std::vector<std::int32_t> scratch_;
  std::vector<SizeDemand> sizes_;
  std::vector<RoomSupply> capacities_;  // per run: the bins' capacities, grouped, largest first
  std::vector<RoomSupply> rooms_;
};

}  // namespace

std::unique_ptr<NodeRefuter> make_pattern_lp_refuter(PatternWeights& weights) {
  return std::make_unique<PatternLpRefuter>(weights);
}

}  // namespace binpack
