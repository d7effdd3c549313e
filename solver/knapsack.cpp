#include "solver/knapsack.h"

#include <algorithm>
#include <cassert>

namespace binpack {

// The fractional bound of the entries from `from` on in `room`: whole classes in ratio order,
// then a fraction of the next one, rounded down, since every selection's weight is an integer.
std::int64_t Knapsack::bound(std::size_t from, std::int64_t room) const {
  std::int64_t weight = 0;
  for (std::size_t e = from; e < entries_.size() && room > 0; ++e) {
    const Entry& entry = entries_[e];
    const std::int64_t whole = std::min<std::int64_t>(entry.count, room / entry.size);
    weight += whole * entry.weight;
    room -= whole * entry.size;
    if (whole < entry.count) {
      return weight + room * entry.weight / entry.size;
    }
  }
  return weight;
}

void Knapsack::branch(std::size_t from, std::int64_t room, std::int64_t weight) {
  if (weight > best_weight_) {
    best_weight_ = weight;
    best_taken_ = taken_;
  }
  if (from == entries_.size() || steps_left_ <= 0) return;
  --steps_left_;
  if (weight + bound(from, room) <= best_weight_) return;
  const Entry& entry = entries_[from];
  for (std::int64_t n = std::min<std::int64_t>(entry.count, room / entry.size); n >= 0; --n) {
    taken_[from] = static_cast<std::int32_t>(n);
    branch(from + 1, room - n * entry.size, weight + n * entry.weight);
    if (steps_left_ <= 0) break;
  }
  taken_[from] = 0;
}

Knapsack::Best Knapsack::best(const std::vector<KnapsackClass>& classes, std::int64_t room,
                              std::int64_t steps, std::vector<std::int32_t>* take) {
  entries_.clear();
  for (std::size_t c = 0; c < classes.size(); ++c) {
    const KnapsackClass& k = classes[c];
    assert(k.size > 0 && k.count >= 0 && k.weight >= 0);
    if (k.weight > 0 && k.count > 0 && k.size <= room) {
      entries_.push_back({k.size, k.weight, k.count, static_cast<std::int32_t>(c)});
    }
  }
  // Best weight per unit of size first; compared as cross products, exactly.
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    const WideInt left = static_cast<WideInt>(a.weight) * b.size;
    const WideInt right = static_cast<WideInt>(b.weight) * a.size;
    return left != right ? left > right : a.size < b.size;
  });
  taken_.assign(entries_.size(), 0);
  best_taken_.assign(entries_.size(), 0);
  best_weight_ = 0;
  steps_left_ = steps;
  const std::int64_t root_bound = bound(0, room);
  branch(0, room, 0);
  Best best{best_weight_, steps_left_ > 0};
  if (!best.exact) best.weight = std::max(root_bound, best_weight_);
  if (take != nullptr) {
    take->assign(classes.size(), 0);
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      (*take)[static_cast<std::size_t>(entries_[e].index)] = best_taken_[e];
    }
  }
  return best;
}

}  // namespace binpack
