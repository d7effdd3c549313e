// The same knapsack for every room up to a largest one at once, by dynamic programming over the
// rooms in units of the sizes' common divisor: one pass answers all the rooms of a pricing round.
// Used only where the table is small, so its cost still follows the counts: pieces (the classes
// split into 1, 2, 4, ... items, or whole where a class offers more than any room holds) times
// entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "memory/huge_pages.h"
#include "solver/base/stop_poll.h"
#include "solver/knapsack/knapsack_class.h"

namespace binpack {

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
  // Pre: build() returned true and room <= its largest_room; `take` is null unless selections
  // are kept. The best weight, exact, and in `take` (when not null) how many of each class a
  // best selection takes.
  std::int64_t best(std::int64_t room, std::vector<std::int32_t>* take) const;
  // The work of the table built last: its pieces times its entries.
  std::int64_t work() const { return static_cast<std::int64_t>(pieces_.size() * entries_); }

  // build() ticks `poll` once per piece from now on (null: none).
  void watch(StopPoll* poll) { poll_ = poll; }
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

}  // namespace binpack
