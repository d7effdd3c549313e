#include "solver/knapsack/knapsack_pairs.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <numeric>

namespace binpack {

void KnapsackPairs::clear() {
  classes_.clear();
  smallest_known_ = 0;
  three_smallest_ = std::numeric_limits<std::int64_t>::max();
  ordered_ = false;
}

void KnapsackPairs::add(const KnapsackClass& k) {
  assert(k.size > 0 && k.weight > 0 && k.count > 0);
  classes_.push_back(k);
  // Up to three items of the class among the three smallest, kept in order.
  for (std::int32_t copy = 0; copy < std::min(k.count, 3); ++copy) {
    if (smallest_known_ == 3 && k.size >= smallest_[2]) break;
    std::int32_t at = std::min(smallest_known_, 2);
    smallest_known_ = std::min(smallest_known_ + 1, 3);
    for (; at > 0 && smallest_[at - 1] > k.size; --at) smallest_[at] = smallest_[at - 1];
    smallest_[at] = k.size;
  }
  if (smallest_known_ == 3) three_smallest_ = smallest_[0] + smallest_[1] + smallest_[2];
}

bool KnapsackPairs::beats(std::int32_t a, std::int32_t b) const {
  if (b < 0) return a >= 0;
  if (a < 0) return false;
  const std::int64_t wa = classes_[static_cast<std::size_t>(a)].weight;
  const std::int64_t wb = classes_[static_cast<std::size_t>(b)].weight;
  return wa != wb ? wa > wb : a < b;
}

void KnapsackPairs::order_by_size() {
  if (ordered_) return;
  const std::size_t n = classes_.size();
  by_size_.resize(n);
  std::iota(by_size_.begin(), by_size_.end(), 0);
  std::sort(by_size_.begin(), by_size_.end(), [&](std::int32_t a, std::int32_t b) {
    return classes_[static_cast<std::size_t>(a)].size > classes_[static_cast<std::size_t>(b)].size;
  });
  size_by_size_.resize(n);
  heaviest_from_.assign(n + 1, -1);
  second_from_.assign(n + 1, -1);
  // The nearest larger class that beats each, by a stack of the positions so far that no later
  // one beats.
  beater_before_.resize(n);
  stack_.clear();
  for (std::size_t q = 0; q < n; ++q) {
    while (!stack_.empty() &&
           !beats(by_size_[static_cast<std::size_t>(stack_.back())], by_size_[q])) {
      stack_.pop_back();
    }
    beater_before_[q] = stack_.empty() ? -1 : stack_.back();
    stack_.push_back(static_cast<std::int32_t>(q));
  }
  for (std::size_t q = n; q-- > 0;) {
    const std::int32_t c = by_size_[q];
    size_by_size_[q] = classes_[static_cast<std::size_t>(c)].size;
    std::int32_t heaviest = heaviest_from_[q + 1];
    std::int32_t second = second_from_[q + 1];
    if (beats(c, heaviest)) {
      second = heaviest;
      heaviest = c;
    } else if (beats(c, second)) {
      second = c;
    }
    heaviest_from_[q] = heaviest;
    second_from_[q] = second;
  }
  ordered_ = true;
}

// A pair whose larger item exceeds half the room: such classes in turn, with the best partner
// among the classes that fit beside it, found by a halving search. The best partner of a class
// (itself only where it has two items) is the heaviest, the earliest offered among equals; taken
// over every class that can win, that finds the pair that wins the ties too. The items of at most
// half the room fit together, two by two, so among them the best pair is the heaviest two, known
// per position. A single item stands beside the pairs, since a heavy one may fit with nothing
// else; it loses a tie to a pair whose earlier class is the same, as the branch and bound would
// find that pair first. The cost is a halving search per class above half the room that beats
// every smaller one there: with weights in a few steps, a few.
KnapsackPairs::Pair KnapsackPairs::best(std::int64_t room) {
  order_by_size();
  const std::size_t n = by_size_.size();
  const auto first_at_most = [&](std::size_t from, std::int64_t limit) {
    return static_cast<std::size_t>(
        std::partition_point(size_by_size_.begin() + static_cast<std::ptrdiff_t>(from),
                             size_by_size_.end(), [&](std::int64_t size) { return size > limit; }) -
        size_by_size_.begin());
  };
  const std::size_t first_fitting = first_at_most(0, room);
  if (first_fitting == n) return {};
  const std::int32_t single = heaviest_from_[first_fitting];
  Pair best{classes_[static_cast<std::size_t>(single)].weight, single, -1};
  // best's later class for the ties: past every class where it has none
  std::int32_t best_second = std::numeric_limits<std::int32_t>::max();
  const auto consider = [&](std::int32_t a, std::int32_t b) {
    const std::int64_t weight =
        classes_[static_cast<std::size_t>(a)].weight + classes_[static_cast<std::size_t>(b)].weight;
    const std::int32_t first = std::min(a, b);
    const std::int32_t second = std::max(a, b);
    if (weight > best.weight ||
        (weight == best.weight &&
         (first < best.first || (first == best.first && second < best_second)))) {
      best = {weight, first, second};
      best_second = second;
    }
  };
  const std::size_t half = first_at_most(first_fitting, room / 2);
  // A class above half the room that a smaller one above half beats (heavier, or as heavy and
  // offered earlier) loses to it, ties included: every partner that fits beside it fits beside
  // the smaller one. So only the classes that beat every smaller one above half are walked, from
  // the smallest up, each the nearest one before the last that beats it; where weights follow
  // the sizes in a few steps, they are a few.
  for (auto q = static_cast<std::int32_t>(half) - 1; q >= static_cast<std::int32_t>(first_fitting);
       q = beater_before_[static_cast<std::size_t>(q)]) {
    const auto at = static_cast<std::size_t>(q);
    // Beside a class above half the room, only classes of at most half fit.
    const std::size_t partners = first_at_most(half, room - size_by_size_[at]);
    if (partners < n) consider(by_size_[at], heaviest_from_[partners]);
  }
  const std::int32_t heaviest = heaviest_from_[half];
  if (heaviest >= 0) {
    const std::int32_t other =
        classes_[static_cast<std::size_t>(heaviest)].count >= 2 ? heaviest : second_from_[half];
    if (other >= 0) consider(heaviest, other);
  }
  return best;
}

}  // namespace binpack
