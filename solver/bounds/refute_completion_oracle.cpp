// With few items and few usable rooms left, the completion oracle decides the node exactly
// within a work limit; running out of work proves nothing. It runs twice over:
//   - completion_oracle: at every node, with a small fixed limit;
//   - long_completion: at a long node that the LP could not close, with a limit that grows with
//     the nodes the node's subtree has taken. Filling one room at a time, it settles the tight
//     subtrees that the LP cannot (its bound there is met exactly), where item-by-item search
//     must try every spread of a run of equal items over the rooms.
#include <algorithm>
#include <array>
#include <cassert>
#include <functional>
#include <vector>

#include "solver/base/knobs.h"
#include "solver/bounds/completion_oracle.h"
#include "solver/bounds/refuter.h"

namespace binpack {

namespace {

class CompletionOracleRefuter final : public NodeRefuter {
 public:
  CompletionOracleRefuter(bool long_nodes, std::int64_t steps)
      : long_nodes_(long_nodes), steps_(steps) {}
  Refuter id() const override {
    return long_nodes_ ? Refuter::long_completion : Refuter::completion_oracle;
  }
  unsigned stages() const override { return long_nodes_ ? LONG_NODE : EVERY_NODE; }
  bool worth_remembering() const override { return true; }
  void watch(StopPoll& poll) override { oracle_.watch(&poll); }
  void start_run(const PackingState& state) override {
    if (long_nodes_) spent_at_first_look_.assign(static_cast<std::size_t>(state.item_count), 0);
  }

  bool refutes(SearchNode& node) override {
    const std::int32_t* sizes = node.sorted_sizes();
    const std::int32_t rest = node.items_left();
    if (rest > (long_nodes_ ? CompletionOracle::MAX_ITEMS : ItemFacts::SORTED_MAX)) return false;
    if (sizes == nullptr) {
      // A long node may have more items left than the search keeps sorted.
      std::copy_n(node.sizes(), rest, sorted_.begin());
      std::sort(sorted_.begin(), sorted_.begin() + rest, std::greater<>());
      sizes = sorted_.data();
    }
    const NodeRooms& rooms = node.usable();
    if (!rooms.complete) return false;
    if (rooms.count > CompletionOracle::MAX_ROOMS) return false;
    if (!long_nodes_) {
      return oracle_.decide(sizes, rest, rooms.room, rooms.count, steps_) ==
             CompletionOracle::Verdict::does_not_fit;
    }
    assert(static_cast<std::size_t>(node.depth()) < spent_at_first_look_.size());
    std::int64_t& mark = spent_at_first_look_[static_cast<std::size_t>(node.depth())];
    // The limit follows what the subtree has taken (knobs::LONG_STEPS_PER_NODE) and doubles
    // with each look, as the wait does. Long nodes nest, so the steps that looks took since the
    // first look at a node, at the node itself and at long nodes below it, come off its later
    // limits: otherwise a node deep in a tight search pays once for each long node above it. The
    // first look keeps its whole limit, although the subtree it follows may hold looks of its
    // own: counting those too starves the looks that settle subtrees.
    if (node.first_long_look()) mark = spent_;
    const std::int64_t earned =
        knobs::LONG_STEPS_PER_NODE * static_cast<std::int64_t>(node.subtree_effort()) -
        (spent_ - mark);
    const std::int64_t limit = std::max(steps_, std::min(earned, knobs::LONG_STEPS_MOST));
    const auto verdict = oracle_.decide(sizes, rest, rooms.room, rooms.count, limit);
    spent_ += oracle_.steps_taken();
    return verdict == CompletionOracle::Verdict::does_not_fit;
  }

 private:
  bool long_nodes_;
  std::int64_t steps_;  // at every node; the least at a long node
  // Long nodes only: the steps taken by every look so far, and per depth what that was at the
  // first look at the long node there.
  std::int64_t spent_ = 0;
  std::vector<std::int64_t> spent_at_first_look_;
  CompletionOracle oracle_;
  std::array<std::int32_t, CompletionOracle::MAX_ITEMS> sorted_{};  // scratch
};

}  // namespace

std::unique_ptr<NodeRefuter> make_completion_oracle_refuter(const SearchPatience& patience) {
  return std::make_unique<CompletionOracleRefuter>(false, patience.oracle_steps);
}

std::unique_ptr<NodeRefuter> make_long_completion_refuter(const SearchPatience& patience) {
  return std::make_unique<CompletionOracleRefuter>(true, patience.oracle_steps);
}

}  // namespace binpack
