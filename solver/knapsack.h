// The bounded knapsack over classes of equal sizes: the largest total weight of items that one
// room holds, taking at most `count` items of each class. Exact by branch and bound, with the
// fractional (Dantzig) bound and, where no two of the items left fit together, the heaviest one
// that fits, so its cost follows the number of classes and never the magnitude of the sizes.
// When its work runs out it answers with an upper bound instead, which is still sound wherever
// the answer only has to be at least the true best.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/huge_pages.h"
#include "solver/stop_poll.h"

namespace binpack {

// Products of a weight and a size or count, compared exactly.
__extension__ typedef __int128 WideInt;

struct KnapsackClass {
  std::int64_t size = 0;    // > 0
  std::int32_t count = 0;   // >= 0: items of this size on offer
  std::int64_t weight = 0;  // >= 0: weight of each
};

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
  static constexpr std::size_t SCAN_IN_RATIO_ORDER = 64;
  void order_by_size();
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
  std::vector<Entry> entries_;  // the classes of positive weight, best ratio first
  // prepared_'s positions by size, largest first, and per position its place in entries_, or
  // -1 where it does not fit the room searched
  std::vector<std::uint32_t> by_size_;
  std::vector<std::int64_t> size_by_size_;  // per by_size_ position: its size
  bool by_size_ready_ = false;
  std::vector<std::int32_t> entry_of_;
  // prepared_'s positions by weight, heaviest first, and among equal weights in prepare()'s order
  std::vector<std::uint32_t> by_weight_;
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
  std::vector<std::int32_t> taken_;          // per entry: the current selection
  std::vector<std::int32_t> best_taken_;
  std::int64_t best_weight_ = 0;
  std::int64_t steps_left_ = 0;
  StopPoll* poll_ = nullptr;  // ticked as the search goes
};

// The same knapsack for every room up to a largest one at once, by dynamic programming over the
// rooms in units of the sizes' common divisor: one pass answers all the rooms of a pricing round.
// Used only where the table is small, so its cost still follows the counts: pieces (the classes
// split into 1, 2, 4, ... items, or whole where a class offers more than any room holds) times
// entries.
class KnapsackTable {
 public:
  // Whether best() can read back a selection. A table that only answers weights keeps two layers,
  // written in turn, in place of one per piece: where there are many pieces, the layers of a
  // table that keeps them no longer stay in the cache, and copying into them cost more than the
  // folds.
  enum class Selections { kept, dropped };
  explicit KnapsackTable(Selections selections = Selections::kept) : selections_(selections) {}

  // False, building nothing, when the table would take more than `work` steps; otherwise every
  // room up to `largest_room` can be asked for.
  bool build(const std::vector<KnapsackClass>& classes, std::int64_t largest_room,
             std::int64_t work);
  // build() ticks `poll` once per piece from now on (null: none).
  void watch(StopPoll* poll) { poll_ = poll; }
  // Pre: build() returned true and room <= its largest_room; `take` is null unless selections
  // are kept. The best weight, exact, and in `take` (when not null) how many of each class a
  // best selection takes.
  std::int64_t best(std::int64_t room, std::vector<std::int32_t>* take) const;
  // The work of the table built last: its pieces times its entries.
  std::int64_t work() const { return static_cast<std::int64_t>(pieces_.size() * entries_); }

 private:
  // A piece is some items of one class taken together, or, where a class offers as many items
  // as any room holds, the class itself, taken any number of times.
  static constexpr std::int32_t UNBOUNDED = -1;
  struct Piece {
    std::int32_t index;   // the class
    std::int32_t items;   // or UNBOUNDED
    std::size_t units;    // of one piece; of one item where UNBOUNDED
    std::int64_t weight;  // of one item
    bool operator==(const Piece&) const = default;
  };
  // Where the layer after `pieces` pieces lies in layers_.
  std::size_t layer(std::size_t pieces) const {
    return (selections_ == Selections::kept ? pieces : pieces % 2) * entries_;
  }

  Selections selections_;
  // What the layers were built from: a build from the same pieces keeps them.
  bool built_ = false;
  std::int64_t unit_ = 1;
  std::size_t entries_ = 0;
  std::vector<Piece> pieces_;
  std::vector<Piece> next_pieces_;  // scratch: the pieces of the build asked for
  // Per layer and entry: the best weight of a room of that many units from the pieces before the
  // layer; layer 0 has none, the last all. A selection is read back from where layers differ.
  // Without selections, only the last two layers are kept.
  // Doubles hold these sums exactly (weights below 2^31, rooms of at most 2^18 units, so sums
  // below 2^49) and take vector instructions on every x86-64.
  HugePageVector<double> layers_;
  std::size_t class_count_ = 0;
  StopPoll* poll_ = nullptr;  // ticked as a build goes
};

// Upper bounds on the knapsack of every room up to a largest one at once, where rooms are too
// large in units of the sizes' divisor for an exact table: sizes and rooms are counted in whole
// grains of a fixed fraction of the largest room, rounded down. A selection that fits a room
// still fits it so counted (its rounded sizes add up to at most its sizes over the grain, an
// integer no more than the room's grains), so the table's best bounds the true best from above;
// classes smaller than a grain weigh in whole, as if they took no room. One table answers every
// room of a check, for about what a few searches of single rooms cost.
class KnapsackCeiling {
 public:
  // False, building nothing, when the table would take more than `work` steps.
  bool build(const std::vector<KnapsackClass>& classes, std::int64_t largest_room,
             std::int64_t work);
  // Pre: build() returned true and room <= its largest_room. At least the best weight that the
  // room holds.
  std::int64_t upper(std::int64_t room) const {
    return table_.best(room / grain_, nullptr) + free_weight_;
  }

 private:
  static constexpr std::int64_t GRAINS = 4096;  // in the largest room
  std::int64_t grain_ = 1;
  std::int64_t free_weight_ = 0;  // of the classes smaller than a grain, all their items
  std::vector<KnapsackClass> coarse_;
  KnapsackTable table_{KnapsackTable::Selections::dropped};
};

}  // namespace binpack
