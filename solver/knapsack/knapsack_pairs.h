// The exact knapsack of a room that holds at most two items: the heaviest pair (or single item)
// that fits, by one sweep over the classes by size, each paired with the heaviest class that
// fits beside it. Deep in a search with weights near proportional to the sizes, the branch and
// bound walks many such rooms item by item; this answers one in O(classes), with nothing sized
// by the room or the weights.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "solver/knapsack/knapsack_class.h"

namespace binpack {

class KnapsackPairs {
 public:
  // Forgets the classes; add() then offers them again, earliest first.
  void clear();
  // Pre: size > 0, weight > 0, count > 0. Among selections of equal weight the one whose
  // earliest class was offered first wins.
  void add(const KnapsackClass& k);

  // Whether `room` holds at most two of the items offered: the three smallest exceed it.
  bool at_most_two(std::int64_t room) const { return room < three_smallest_; }

  // The heaviest selection that `room` holds, among those of at most two items. Where several
  // weigh the same, the first in this order: its earlier class the earliest offered, then the
  // more items of that class, then the earlier other class, as a branch and bound over the
  // classes in the order offered, taking as many of each as fits first, finds it. `first` and
  // `second` are the classes taken by position in the order offered (-1: none; the same twice
  // for two items of one class). O(classes) at most, after an order by size made once per
  // clear().
  struct Pair {
    std::int64_t weight = 0;
    std::int32_t first = -1;
    std::int32_t second = -1;
  };
  Pair best(std::int64_t room);

 private:
  void order_by_size();
  // Whether class a wins over class b as a partner: heavier, or as heavy and offered earlier.
  bool beats(std::int32_t a, std::int32_t b) const;

  std::vector<KnapsackClass> classes_;    // in the order offered
  std::int64_t smallest_[3] = {0, 0, 0};  // the three smallest items offered, with repeats
  std::int32_t smallest_known_ = 0;       // how many of smallest_ are set
  // Their total, or past any room while fewer than three are known.
  std::int64_t three_smallest_ = std::numeric_limits<std::int64_t>::max();
  bool ordered_ = false;                    // whether the arrays below are for classes_
  std::vector<std::int32_t> by_size_;       // classes_'s positions, largest size first
  std::vector<std::int64_t> size_by_size_;  // per by_size_ position: its size
  // Per by_size_ position q: the class that beats every other from q on (of that size and
  // smaller), and the one that beats every other but that one (-1: none); one past the end too.
  std::vector<std::int32_t> heaviest_from_;
  std::vector<std::int32_t> second_from_;
  // Per by_size_ position: the nearest position before it (a larger class) whose class beats
  // its own (-1: none)
  std::vector<std::int32_t> beater_before_;
  std::vector<std::int32_t> stack_;  // order_by_size()'s scratch
};

}  // namespace binpack
