// The bounded knapsack over classes of equal sizes: the largest total weight of items that one
// room holds, taking at most `count` items of each class. Exact by branch and bound, with the
// fractional (Dantzig) bound and, where no two of the items left fit together, the heaviest one
// that fits, so its cost follows the number of classes and never the magnitude of the sizes. Of
// classes of equal weight it takes the smaller ones whole before any larger one. A room that
// holds at most two of the items is answered by the sweep of knapsack_pairs.h instead, with the
// selection that the search would find.
// When its work runs out it answers with an upper bound instead, which is still sound wherever
// the answer only has to be at least the true best.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/base/knobs.h"
#include "solver/base/stop_poll.h"
#include "solver/base/wide_int.h"
#include "solver/knapsack/knapsack_class.h"
#include "solver/knapsack/knapsack_pairs.h"

namespace binpack {

class Knapsack {
 public:
  struct Best {
    std::int64_t weight = 0;  // exact: the best weight; else an upper bound on it
    bool exact = true;
    std::int64_t found = 0;  // the weight of the best selection found: at most the best
  };

  // Pre: weights are below 2^31, rooms and sizes below 2^32, and the sum of weight * count over
  // the classes fits in int64. Post: `take` (when not null) holds, per class in the given order,
  // how many the best selection found takes; it is optimal when the answer is exact. Prepares
  // the classes, as prepare() does, for the calls below.
  Best best(const std::vector<KnapsackClass>& classes, std::int64_t room, std::int64_t steps,
            std::vector<std::int32_t>* take);

  // Bounds on best()'s answer for a room, without a search: for many rooms under the same
  // classes, ordered once by prepare().
  struct Bounds {
    std::int64_t lower = 0;  // the greedy selection's weight: at most the best
    std::int64_t upper = 0;  // the fractional bound: at least the best, and at least what best()
                             // answers when its work runs out
  };
  // Same preconditions as best().
  void prepare(const std::vector<KnapsackClass>& classes);
  // Pre: prepare() was called on the classes meant. O(classes).
  Bounds bounds(std::int64_t room) const;
  // best() over the prepared classes, without sorting them again.
  Best best_prepared(std::int64_t room, std::int64_t steps,
                     std::vector<std::int32_t>* take = nullptr);
  // Whether best_prepared() answers `room` by the sweep over pairs, in O(classes) and exactly.
  bool holds_at_most_two(std::int64_t room) const { return pairs_.at_most_two(room); }
  // best_prepared() by the branch and bound alone, even where the room holds at most two items:
  // what the sweep's answers are held to.
  Best search_prepared(std::int64_t room, std::int64_t steps,
                       std::vector<std::int32_t>* take = nullptr);

  // The searches tick `poll` every 64 steps from now on (null: none).
  void watch(StopPoll* poll) { poll_ = poll; }
 private:
  struct Entry {
    std::int64_t size;
    std::int64_t weight;
    std::int32_t count;
    std::int32_t index;  // position in the caller's classes
  };
  const Entry* fill_whole(std::size_t from, std::int64_t& room, std::int64_t& weight) const;
  std::int64_t bound(std::size_t from, std::int64_t room) const;
  bool bound_at_most(std::size_t from, std::int64_t room, std::int64_t limit) const;
  bool take_heaviest(std::size_t from, std::int64_t room, std::int64_t weight);
  std::size_t heaviest_by_ratio(std::size_t from, std::int64_t room, std::int64_t& to_beat);
  std::size_t heaviest_by_size(std::size_t from, std::int64_t room, std::int64_t& to_beat);
  // Past this many entries left, the heaviest single item is looked for largest first. Up to
  // this many, the last entries of a search fit the bits of one word.
  static constexpr std::size_t SCAN_IN_RATIO_ORDER = knobs::KNAPSACK_SCAN_IN_RATIO_ORDER;
  void order_by_size();
  void order_by_weight();
  void index_tail();
  std::size_t heaviest_in_tail(std::size_t from, std::int64_t room, std::int64_t& to_beat) const;
  void branch(std::size_t from, std::int64_t room, std::int64_t weight);

  static void order(std::vector<Entry>& entries);
  // The search over entries_, ordered and holding only classes that fit the room, with
  // smallest_from_ filled for them.
  Best search(std::int64_t room, std::int64_t steps);

  std::vector<Entry> prepared_;  // prepare()'s classes of positive weight, best ratio first
  std::vector<std::int64_t> prepared_smallest_from_;  // per prepared_ entry: the smallest size
                                                      // from it on
  std::size_t prepared_classes_ = 0;                  // how many classes prepare() was given
  KnapsackPairs pairs_;  // prepared_, in its order, for the rooms that hold at most two items
  std::vector<Entry> entries_;  // the classes of positive weight, best ratio first
  // prepared_'s positions by size, largest first, and per position its place in entries_, or
  // -1 where it does not fit the room searched
  std::vector<std::uint32_t> by_size_;
  std::vector<std::int64_t> size_by_size_;  // per by_size_ position: its size
  bool by_size_ready_ = false;
  std::vector<std::int32_t> entry_of_;
  // prepared_'s positions by weight, heaviest first, and among equal weights in prepare()'s order
  std::vector<std::uint32_t> by_weight_;
  std::vector<std::int32_t> prepared_twin_;  // per prepared_ position: the one before it of the
                                             // same weight (-1: none)
  bool by_weight_ready_ = false;

  // The last entries of a search (from tail_start_ on, at most SCAN_IN_RATIO_ORDER), indexed
  // once the scans for their heaviest item have cost about what indexing them does. Bit r of a
  // mask stands for the entry of the r-th greatest weight among them (the earlier entry first
  // among equals), so the lowest bit set in a set of them names its heaviest.
  bool tail_indexed_ = false;
  std::size_t tail_start_ = 0;
  std::int64_t scan_work_ = 0;               // entries scanned in this search so far
  std::vector<std::uint32_t> tail_entry_;    // per bit: the entry
  std::vector<std::uint64_t> tail_from_;     // per entry from tail_start_ on: its bit and later
  std::vector<std::int64_t> tail_sizes_;     // the tail's sizes, smallest first
  std::vector<std::uint64_t> tail_fitting_;  // per k: the bits of the k smallest sizes

  std::vector<std::int64_t> smallest_from_;  // per entry: the smallest size from it on
  std::vector<std::int32_t> same_weight_before_;  // per entry: the one before it of the same
                                                  // weight, smaller (-1: none)
  std::vector<std::int32_t> taken_;          // per entry: the current selection
  std::vector<std::int32_t> best_taken_;
  std::int64_t best_weight_ = 0;
  std::int64_t steps_left_ = 0;
  StopPoll* poll_ = nullptr;  // ticked as the search goes
};

}  // namespace binpack
