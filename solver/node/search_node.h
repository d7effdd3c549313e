// What a refuter sees of one node of the search: the items still to be placed (positions depth
// to the end of the prefix) and the rooms left for them.
#pragma once

#include <cstdint>

#include "solver/node/item_facts.h"
#include "solver/node/live_rooms.h"
#include "solver/node/usable_rooms.h"

namespace binpack {

class SearchNode {
 public:
  // A node inside the search: the live rooms, usable rooms built on demand; `effort` is the
  // number of nodes the exact search has entered, this one included. Pre: the facts of `depth`
  // are filled.
  SearchNode(const ItemFacts& items, std::int32_t depth, const LiveRooms& live,
             std::int32_t size_at_depth, UsableRooms& usable, std::uint64_t effort)
      : items_(items),
        depth_(depth),
        items_left_(items.items_left(depth)),
        total_(items.total(depth)),
        largest_(items.largest(depth)),
        smallest_(items.smallest(depth)),
        sorted_(items.sorted(depth)),
        rooms_(live.live()),
        live_(&live),
        size_(size_at_depth),
        usable_(&usable),
        effort_(effort) {}
  // The whole prefix against empty bins: aggregates only, no usable rooms. Needs no depth
  // filled; the sorted sizes are there only if depth 0 is.
  SearchNode(const ItemFacts& items, const LiveRooms& live)
      : items_(items),
        depth_(0),
        items_left_(items.items_left(0)),
        total_(items.total(0)),
        largest_(items.whole_largest()),
        smallest_(items.whole_smallest()),
        sorted_(items.filled(0) ? items.sorted(0) : nullptr),
        rooms_(live.empty()),
        whole_prefix_(true) {}

  std::int32_t depth() const { return depth_; }
  // Nodes the current exact search has entered so far; 0 at the prefix probe.
  std::uint64_t effort() const { return effort_; }
  // Whether this is the whole prefix against the empty bins rather than a node of the search.
  bool whole_prefix() const { return whole_prefix_; }
  // Whether this node is looked at again because its subtree has taken long (stage LONG_NODE).
  bool long_node() const { return long_node_; }
  // Nodes the subtree of a long node has taken so far.
  std::uint64_t subtree_effort() const { return subtree_effort_; }
  // Whether this is the first look at this long node: a later one sees the same items and rooms.
  bool first_long_look() const { return first_long_look_; }
  void mark_long(std::uint64_t subtree_effort, bool first_look) {
    long_node_ = true;
    subtree_effort_ = subtree_effort;
    first_long_look_ = first_look;
  }
  std::int32_t items_left() const { return items_left_; }
  std::int64_t item_total() const { return total_; }
  std::int32_t largest() const { return largest_; }
  std::int32_t smallest() const { return smallest_; }
  // The remaining sizes in non-increasing order, or null when there are many of them.
  const std::int32_t* sorted_sizes() const { return sorted_; }
  // The size of the item at this depth, the next to be placed; 0 for the whole prefix.
  std::int32_t first_size() const { return size_; }
  // The remaining sizes in search order.
  const std::int32_t* sizes() const { return items_.sizes(depth_); }
  // Every bin's room, with its total and largest.
  const RoomView& rooms() const { return rooms_; }

  // The rooms that can matter to the remaining items, gathered on first use. Incomplete when
  // there are too many of them, or for a node with no live rooms.
  const NodeRooms& usable() {
    if (!built_) {
      built_ = true;
      if (usable_ != nullptr)
        usable_rooms_ = usable_->build(items_, depth_, *live_, size_, effort_);
    }
    return usable_rooms_;
  }

 private:
  const ItemFacts& items_;
  std::int32_t depth_;
  std::int32_t items_left_;
  std::int64_t total_;
  std::int32_t largest_;
  std::int32_t smallest_;
  const std::int32_t* sorted_;
  RoomView rooms_;
  const LiveRooms* live_ = nullptr;
  std::int32_t size_ = 0;
  UsableRooms* usable_ = nullptr;
  std::uint64_t effort_ = 0;
  bool whole_prefix_ = false;
  bool long_node_ = false;
  bool first_long_look_ = false;
  std::uint64_t subtree_effort_ = 0;
  bool built_ = false;
  NodeRooms usable_rooms_;
};

}  // namespace binpack
