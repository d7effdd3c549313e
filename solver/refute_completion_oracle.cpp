// With few items and few usable rooms left, the completion oracle decides the node exactly
// within a work limit; running out of work proves nothing.
#include <array>

#include "solver/completion_oracle.h"
#include "solver/refuter.h"

namespace binpack {

namespace {

// Work the oracle may spend on one node before it gives up.
constexpr std::int64_t ORACLE_STEPS = 256;

class CompletionOracleRefuter final : public NodeRefuter {
 public:
  Refuter id() const override { return Refuter::completion_oracle; }
  unsigned stages() const override { return EVERY_NODE; }
  bool worth_remembering() const override { return true; }

  bool refutes(SearchNode& node) override {
    const std::int32_t* sizes = node.sorted_sizes();
    const std::int32_t rest = node.items_left();
    if (sizes == nullptr || rest > CompletionOracle::MAX_ITEMS) return false;
    const NodeRooms& rooms = node.usable();
    if (!rooms.complete) return false;
    std::array<std::int32_t, CompletionOracle::MAX_ROOMS> open{};
    std::int32_t open_count = 0;
    for (std::int32_t r = 0; r < rooms.count; ++r) {
      if (rooms.room[r] == 0) continue;
      if (open_count == CompletionOracle::MAX_ROOMS) return false;
      open[static_cast<std::size_t>(open_count++)] = rooms.room[r];
    }
    return oracle_.decide(sizes, rest, open.data(), open_count, ORACLE_STEPS) ==
           CompletionOracle::Verdict::does_not_fit;
  }

 private:
  CompletionOracle oracle_;
};

}  // namespace

std::unique_ptr<NodeRefuter> make_completion_oracle_refuter() {
  return std::make_unique<CompletionOracleRefuter>();
}

}  // namespace binpack
