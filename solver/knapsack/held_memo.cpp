#include "solver/knapsack/held_memo.h"

#include <algorithm>
#include <cassert>

namespace binpack {

namespace {

bool same_items(const std::vector<KnapsackClass>& a, const std::vector<KnapsackClass>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const KnapsackClass& x, const KnapsackClass& y) {
                      return x.size == y.size && x.count == y.count && x.weight == y.weight;
                    });
}

}  // namespace

// Each class of `items` is in `outer`, with the same weight and at least as many items. Both
// are largest first.
bool HeldMemo::includes(const Generation& outer, const std::vector<KnapsackClass>& items) {
  auto it = outer.items.begin();
  for (const KnapsackClass& k : items) {
    while (it != outer.items.end() && it->size > k.size) ++it;
    if (it == outer.items.end() || it->size != k.size || it->weight != k.weight ||
        it->count < k.count) {
      return false;
    }
  }
  return true;
}

void HeldMemo::look_at(const std::vector<KnapsackClass>& items) {
  items_.clear();
  std::int64_t count = 0;
  for (const KnapsackClass& k : items) {
    assert(items_.empty() || items_.back().size > k.size);
    if (k.count <= 0 || k.weight <= 0) continue;
    items_.push_back(k);
    count += k.count;
  }
  // Generations with no more items than these cannot hold them and more: they were noted below
  // a node the search has left, or are these very items.
  while (live_ > 0 && generations_[live_ - 1].item_count <= count) {
    if (generations_[live_ - 1].item_count == count &&
        same_items(generations_[live_ - 1].items, items_)) {
      above_ = live_ >= 2 && includes(generations_[live_ - 2], items_);
      return;
    }
    --live_;
  }
  above_ = live_ > 0 && includes(generations_[live_ - 1], items_);
  if (!above_) live_ = 0;  // another attempt's items, or weights: nothing kept applies
  if (live_ == GENERATIONS) {
    // The farthest node above goes; its answers bound least.
    std::rotate(generations_.begin(), generations_.begin() + 1, generations_.begin() + live_);
    --live_;
  }
  if (generations_.size() == live_) generations_.emplace_back();
  Generation& g = generations_[live_++];
  g.items.swap(items_);
  g.item_count = count;
  g.held.clear();
}

std::int64_t HeldMemo::find(const Generation& g, std::int64_t room) {
  const auto it = std::lower_bound(g.held.begin(), g.held.end(),
                                   std::pair<std::int64_t, std::int64_t>{room, INT64_MIN});
  return it != g.held.end() && it->first == room ? it->second : -1;
}

std::int64_t HeldMemo::exact(std::int64_t room) const {
  return live_ > 0 ? find(generations_[live_ - 1], room) : -1;
}

void HeldMemo::bound_above(std::int64_t room, Knapsack::Bounds& bounds) const {
  if (!above_) return;
  const std::int64_t upper = find(generations_[live_ - 2], room);
  if (upper >= 0) bounds.upper = std::max(bounds.lower, std::min(bounds.upper, upper));
}

void HeldMemo::note(std::int64_t room, std::int64_t best) {
  assert(live_ > 0 && best >= 0);
  Generation& g = generations_[live_ - 1];
  if (g.held.size() >= ANSWERS) return;
  const auto it = std::lower_bound(g.held.begin(), g.held.end(),
                                   std::pair<std::int64_t, std::int64_t>{room, INT64_MIN});
  if (it != g.held.end() && it->first == room) return;
  g.held.insert(it, {room, best});
}

}  // namespace binpack
