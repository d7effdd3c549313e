#include "solver/feasibility/greedy_packers.h"

#include <algorithm>
#include <bit>

namespace binpack {
namespace {

std::uint64_t log2_of(std::size_t n) {
  return static_cast<std::uint64_t>(std::bit_width(n | 1));
}

}  // namespace

void GreedyPackers::first_fit(PartialPlacement& placement, std::span<const std::int32_t> bin_order,
                              WorkBudget& work) {
  placement.unplaced_largest_first(items_);
  const std::size_t bins = bin_order.size();
  const std::size_t leaves = std::bit_ceil(std::max<std::size_t>(bins, 1));
  // A tree of the most free room below each node; leaf `leaves + p` is the bin at position p.
  tree_.assign(2 * leaves, -1);
  for (std::size_t p = 0; p < bins; ++p) tree_[leaves + p] = placement.free(bin_order[p]);
  for (std::size_t node = leaves - 1; node >= 1; --node) {
    tree_[node] = std::max(tree_[2 * node], tree_[2 * node + 1]);
  }
  work.add(items_.size() * log2_of(items_.size()) + 2 * leaves);
  const std::uint64_t depth = log2_of(leaves);
  for (const std::int32_t item : items_) {
    if (work.spent()) return;
    work.add(depth);
    const std::int32_t size = placement.size(item);
    if (tree_[1] < size) continue;
    std::size_t node = 1;
    while (node < leaves) node = tree_[2 * node] >= size ? 2 * node : 2 * node + 1;
    const std::int32_t bin = bin_order[node - leaves];
    placement.place(item, bin);
    tree_[node] = placement.free(bin);
    for (node /= 2; node >= 1; node /= 2) {
      tree_[node] = std::max(tree_[2 * node], tree_[2 * node + 1]);
    }
  }
}

void GreedyPackers::best_fit(PartialPlacement& placement, WorkBudget& work) {
  if (work.spent() || placement.unplaced().empty()) return;
  placement.unplaced_largest_first(items_);
  // The bins by free room, then index. The set's nodes come from pool_, which keeps them for
  // the next pass once this one clears the set.
  by_free_.clear();
  for (std::int32_t b = 0; b < placement.bin_count(); ++b) by_free_.emplace(placement.free(b), b);
  const std::uint64_t depth = log2_of(by_free_.size());
  work.add(items_.size() * log2_of(items_.size()) + by_free_.size() * depth);
  for (const std::int32_t item : items_) {
    if (work.spent()) break;
    work.add(depth);
    const auto at = by_free_.lower_bound({placement.size(item), 0});
    if (at == by_free_.end()) continue;
    const std::int32_t bin = at->second;
    placement.place(item, bin);
    // The node moves to the bin's new place in the order, without being freed.
    auto node = by_free_.extract(at);
    node.value().first = placement.free(bin);
    by_free_.insert(std::move(node));
  }
  by_free_.clear();
}

void GreedyPackers::minimum_slack(PartialPlacement& placement,
                                  std::span<const std::int32_t> bin_order,
                                  std::uint64_t steps_per_bin, WorkBudget& work) {
  if (work.spent()) return;
  // Sorted once; each bin's items then leave the list in one pass that keeps the order.
  placement.unplaced_largest_first(items_);
  work.add(items_.size() * log2_of(items_.size()));
  for (const std::int32_t bin : bin_order) {
    if (work.spent() || items_.empty()) return;
    fill_from_items(placement, bin, steps_per_bin, true, work);
    std::erase_if(items_, [&placement](std::int32_t item) {
      return placement.bin_of(item) != PartialPlacement::kNone;
    });
  }
}

void GreedyPackers::fill_bin(PartialPlacement& placement, std::int32_t bin, std::uint64_t steps,
                             bool force_largest, WorkBudget& work) {
  if (work.spent()) return;
  placement.unplaced_largest_first(items_);
  work.add(items_.size() * log2_of(items_.size()));
  fill_from_items(placement, bin, steps, force_largest, work);
}

void GreedyPackers::fill_from_items(PartialPlacement& placement, std::int32_t bin,
                                    std::uint64_t steps, bool force_largest, WorkBudget& work) {
  const auto m = static_cast<std::int32_t>(items_.size());
  const auto size_at = [&](std::int32_t p) -> std::int64_t { return placement.size(items_[p]); };
  // The first position from `from` on whose item fits in `room` (sizes fall along items_).
  const auto first_fitting = [&](std::int32_t from, std::int64_t room) {
    return placement.first_fitting(items_, from, room);
  };
  const std::int64_t room = placement.free(bin);
  const std::int32_t forced = force_largest ? first_fitting(0, room) : -1;
  work.add(2 * static_cast<std::uint64_t>(m) + 1);
  if (forced == m) return;
  const std::int64_t cap = forced >= 0 ? room - size_at(forced) : room;
  suffix_.resize(static_cast<std::size_t>(m) + 1);
  suffix_[m] = 0;
  for (std::int32_t p = m - 1; p >= 0; --p) suffix_[p] = suffix_[p + 1] + size_at(p);

  // Depth first over subsets of the positions after the forced one (if any), larger first; a
  // position is skipped when an equal item was just tried in its place, and a branch is cut
  // when all that is left could not beat the best fill.
  chosen_.clear();
  best_.clear();
  std::int64_t fill = 0;
  std::int64_t best_fill = 0;
  std::int32_t next = forced + 1;
  std::uint64_t spent = 0;
  while (best_fill < cap && spent < steps) {
    ++spent;
    next = next < m ? first_fitting(next, cap - fill) : m;
    if (next < m && fill + suffix_[next] > best_fill) {
      chosen_.push_back(next);
      fill += size_at(next);
      if (fill > best_fill) {
        best_fill = fill;
        best_ = chosen_;
      }
      ++next;
      continue;
    }
    if (chosen_.empty()) break;
    const std::int32_t last = chosen_.back();
    chosen_.pop_back();
    fill -= size_at(last);
    const std::int64_t tried = size_at(last);
    next = static_cast<std::int32_t>(
        std::partition_point(items_.begin() + last, items_.end(),
                             [&](std::int32_t item) { return placement.size(item) >= tried; }) -
        items_.begin());
  }
  work.add(spent * log2_of(items_.size()));
  if (forced >= 0) placement.place(items_[forced], bin);
  for (const std::int32_t p : best_) placement.place(items_[p], bin);
}

}  // namespace binpack
