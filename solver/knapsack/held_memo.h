// What single rooms hold under the weights of a node's check, kept across the checks of
// neighbouring nodes. A check asks the knapsack of each of its rooms, whole and less the item it
// places, under the items left after that item. Its sibling nodes have the same items left and
// all but a room or two the same, so their answers repeat; and a node below has fewer items
// left, so that every answer noted above it bounds its own from above: what a room holds of some
// items, it holds at most of fewer.
//
// Answers are kept per set of items (a generation), the current one last and below it those of
// the nodes above, as the search descends. Whether a generation's items include the current
// ones is checked size by size, never assumed, so the memo is sound whatever order the checks
// come in. Its memory follows the counts: a generation holds at most two answers per room
// class of a check, and at most a fixed number of them, as do the generations kept.
//
// One memo keeps the answers under one set of weights: checks under other weights start it
// afresh. Weights that are tried in turn at the same nodes each keep a memo of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "solver/base/knobs.h"
#include "solver/knapsack/knapsack.h"

namespace binpack {

class HeldMemo {
 public:
  // Pre: `items` have distinct sizes, largest first. Post: they are the current items, and a
  // generation whose items include them, if one is kept, is the one bound_above() reads.
  void look_at(const std::vector<KnapsackClass>& items);

  // What `room` holds of the current items, as noted under them; -1 when not noted.
  std::int64_t exact(std::int64_t room) const;

  // Lowers the upper one of `bounds` on what `room` holds of the current items to the answer
  // noted under items that include them, if there is one. Pre: the bounds hold the best between
  // them.
  void bound_above(std::int64_t room, Knapsack::Bounds& bounds) const;

  // Notes the best that `room` holds of the current items, exactly. Pre: look_at() was called.
  void note(std::int64_t room, std::int64_t best);

  // Forgets every answer, keeping the storage.
  void clear() {
    live_ = 0;
    above_ = false;
  }

 private:
  // Generations kept at most: the current one and the nodes' above it, nearest first.
  static constexpr std::size_t GENERATIONS = knobs::HELD_GENERATIONS;
  // Answers one generation keeps at most: the rooms of a check, whole and less an item, for
  // its own node and its siblings. At most 512 KiB in all, so that a memo for each of the
  // proofs a search keeps (knobs::RECENT_PROOFS) stays within 8 MiB. A check asks two answers
  // per room class, so a generation holds those of up to 1,024 classes.
  static constexpr std::size_t ANSWERS = knobs::HELD_ANSWERS;

  struct Generation {
    std::vector<KnapsackClass> items;  // weighed classes that offer items, largest first
    std::int64_t item_count = 0;       // of all of them
    std::vector<std::pair<std::int64_t, std::int64_t>> held;  // (room, best), by room
  };
  static std::int64_t find(const Generation& g, std::int64_t room);
  static bool includes(const Generation& outer, const std::vector<KnapsackClass>& items);

  std::vector<Generation> generations_;  // the first live_ are kept, the current one last
  std::size_t live_ = 0;
  bool above_ = false;                // generations_[live_ - 2] holds the current items and more
  std::vector<KnapsackClass> items_;  // scratch: the items looked at
};

}  // namespace binpack
