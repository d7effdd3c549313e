#include "solver/feasibility/witness_search.h"

#include <algorithm>
#include <cassert>

#include "solver/base/knobs.h"

namespace binpack {
namespace {

// The local search's stream of random choices starts here on every call, so that the same
// question gets the same answer.
constexpr std::uint64_t kExchangeSeed = 0x3c6ef372fe94f82bULL;

// A part of `work` for one method: at most `steps` of what is left. The steps it spends count
// in `work` once it ends.
class StageBudget {
 public:
  StageBudget(WorkBudget& work, std::uint64_t steps)
      : work_(work), stage_{work.used + std::min(steps, work.left()), work.used} {}
  ~StageBudget() { work_.used = stage_.used; }
  StageBudget(const StageBudget&) = delete;
  StageBudget& operator=(const StageBudget&) = delete;
  WorkBudget& budget() { return stage_; }

 private:
  WorkBudget& work_;
  WorkBudget stage_;
};

}  // namespace

bool WitnessSearch::find(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
                         std::span<const std::int32_t> hint, std::span<std::int32_t> bin_of,
                         std::uint64_t work_limit) {
  assert(bin_of.size() == sizes.size());
  assert(hint.empty() || hint.size() == sizes.size());
  WorkBudget work{work_limit, 0};
  last_method_ = search(sizes, rooms, hint, work);
  last_work_ = work.used;
  if (last_method_ == Method::none) return false;
  assert(placement_.consistent() && placement_.unplaced().empty());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    bin_of[i] = placement_.bin_of(static_cast<std::int32_t>(i));
  }
  return true;
}

WitnessSearch::Method WitnessSearch::search(std::span<const std::int32_t> sizes,
                                            std::span<const std::int32_t> rooms,
                                            std::span<const std::int32_t> hint, WorkBudget& work) {
  const auto bins = static_cast<std::int32_t>(rooms.size());
  std::int64_t total = 0;
  std::int64_t capacity = 0;
  std::int32_t largest = 0;
  std::int32_t widest = 0;
  for (const std::int32_t size : sizes) {
    total += size;
    largest = std::max(largest, size);
  }
  for (const std::int32_t room : rooms) {
    capacity += room;
    widest = std::max(widest, room);
  }
  work.add(sizes.size() + rooms.size());
  placement_.reset(sizes, rooms);
  if (sizes.empty()) return Method::first_fit;
  // Past these two, no placement exists; nothing else is ever claimed here.
  if (total > capacity || largest > widest || work.spent()) return Method::none;
  best_unplaced_ = -1;

  if (!hint.empty()) {
    // The hint's items where they still fit; the others are placed by best fit,
    // and the local search gets half of the budget to place what best fit could not.
    placement_.assign(hint);
    work.add(hint.size() + rooms.size());
    if (placement_.unplaced().empty()) return Method::hint;
    greedy_.best_fit(placement_, work);
    if (placement_.unplaced().empty()) return Method::hint;
    remember_if_better();
    StageBudget stage(work, work.left() / 2);
    if (exchange_.run(placement_, stage.budget(), kExchangeSeed, knobs::MORE_BINS_ASIDE, false))
      return Method::exchange;
  }

  by_room_.resize(static_cast<std::size_t>(bins));
  for (std::int32_t b = 0; b < bins; ++b) by_room_[b] = b;
  std::sort(by_room_.begin(), by_room_.end(), [&rooms](std::int32_t a, std::int32_t b) {
    return rooms[a] != rooms[b] ? rooms[a] > rooms[b] : a < b;
  });
  work.add(rooms.size());

  placement_.reset(sizes, rooms);
  greedy_.first_fit(placement_, by_room_, work);
  if (placement_.unplaced().empty()) return Method::first_fit;
  remember_if_better();

  placement_.reset(sizes, rooms);
  greedy_.best_fit(placement_, work);
  if (placement_.unplaced().empty()) return Method::best_fit;
  remember_if_better();

  // Minimum bin slack, the largest rooms first and then the smallest first: the large rooms
  // are the only ones the large items fit, the small ones the hardest to fill exactly.
  // Each bin reads the unplaced items: where that comes to more than a quarter of what is left,
  // the passes are left out and the local search gets the budget.
  const bool slack_affordable = static_cast<std::uint64_t>(bins) * sizes.size() <= work.left() / 4;
  for (int direction = 0; direction < 2 && slack_affordable; ++direction) {
    if (work.spent()) return Method::none;
    placement_.reset(sizes, rooms);
    if (direction == 1) std::reverse(by_room_.begin(), by_room_.end());
    greedy_.minimum_slack(placement_, by_room_, knobs::SLACK_STEPS_PER_BIN, work);
    greedy_.best_fit(placement_, work);
    if (placement_.unplaced().empty()) return Method::minimum_slack;
    remember_if_better();
  }

  // The local search from the best of those: first by sizes with few bins set aside, quick where
  // the packing is loose enough or the sizes cut the rooms exactly; then, from the same start,
  // with its items weighted by how long they stay unplaced and more bins aside, which places the
  // random prefixes a few units short of their rooms that the plain objective circles around.
  if (work.spent()) return Method::none;
  restore_best(sizes, rooms);
  {
    StageBudget stage(work, work.left() / 2);
    if (exchange_.run(placement_, stage.budget(), kExchangeSeed, knobs::FEW_BINS_ASIDE, false))
      return Method::exchange;
  }
  if (work.spent()) return Method::none;
  restore_best(sizes, rooms);
  if (exchange_.run(placement_, work, kExchangeSeed + 1, knobs::MORE_BINS_ASIDE, true))
    return Method::weighted_exchange;
  return Method::none;
}

void WitnessSearch::remember_if_better() {
  if (best_unplaced_ >= 0 && placement_.unplaced_total() >= best_unplaced_) return;
  best_unplaced_ = placement_.unplaced_total();
  best_bins_.resize(static_cast<std::size_t>(placement_.item_count()));
  for (std::int32_t i = 0; i < placement_.item_count(); ++i) best_bins_[i] = placement_.bin_of(i);
}

void WitnessSearch::restore_best(std::span<const std::int32_t> sizes,
                                 std::span<const std::int32_t> rooms) {
  placement_.reset(sizes, rooms);
  placement_.assign(best_bins_);
}

}  // namespace binpack
