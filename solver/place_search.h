// The exact placement search. It yields the same placement as a depth-first search that takes
// positions in order and tries bins in index order with no pruning, but cuts every subtree that
// provably holds no complete placement: bounds, failed nodes remembered, and bins with equal
// room treated as one.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/completion_oracle.h"
#include "solver/failure_memo.h"
#include "solver/packing_state.h"
#include "solver/room_tree.h"
#include "solver/search_counters.h"
#include "solver/subset_sums.h"

namespace binpack {

// Scratch of the search, sized once per run from the counts of the instance.
struct SearchWorkspace {
  std::vector<std::int32_t> capacity;        // each bin's capacity, as read
  std::int64_t capacity_total = 0;           // sum of capacity
  std::int32_t capacity_largest = 0;         // max of capacity
  RoomTree rooms;                            // mirrors PackingState::bin_room at all times
  std::int64_t total_room = 0;               // sum of PackingState::bin_room
  std::vector<std::int64_t> prefix_sum;      // prefix_sum[i]: sizes at positions 0..i-1 ...
  std::int32_t prefix_valid = 0;             // ... correct for i <= prefix_valid
  FailureMemo memo;                          // failed nodes of the current attempt
  bool use_memo = false;                     // false when keys would cost more than they save
  std::vector<std::int32_t> tried_rooms;     // rooms that failed, per open node, as a stack
  std::vector<std::int32_t> tried_begin;     // per depth: where its part of tried_rooms starts
  std::vector<std::int32_t> saved_bins;      // the known placement while a search may destroy it
  std::vector<std::int32_t> rest_largest;    // per depth d: largest size at d..k-1
  std::vector<std::int32_t> rest_smallest;   // per depth d: smallest size at d..k-1
  std::vector<std::int32_t> dominant_bin;    // per open node: the bin whose child decides it, or -1
  std::vector<std::uint8_t> impure;          // per open node: 1 if a path-dependent rule cut below
  CompletionOracle oracle;                   // exact test for nodes with few items and rooms left
  SubsetSums sums;                           // reachable totals of the items at depth..k-1
  std::vector<std::int32_t> key;             // scratch: the rooms of a node, cut down and sorted
  std::vector<std::int32_t> sorted_sizes;    // per depth near the end: the remaining sizes, sorted
  std::vector<std::int32_t> bound_scratch;   // scratch of the bounds, 2 per bin or gathered room
  std::vector<std::int32_t> gathered_rooms;  // scratch: the usable rooms, when there are many bins
  SearchCounters counters;
};

// Prepares the workspace for `state`, whose bin_room holds the capacities. This and the
// functions below may throw std::bad_alloc.
void start_search(const PackingState& state, SearchWorkspace& work);

// Pre: positions 0..position-1 hold the lexicographically smallest placement of that prefix.
// Places the item at `position` into the lowest-numbered bin with room for it, which keeps the
// placement lexicographically smallest; returns false, changing nothing, if no bin has room.
bool place_first_fit(PackingState& state, SearchWorkspace& work, std::int32_t position);

// Pre: positions 0..count-2 hold the lexicographically smallest placement of that prefix, and
// the item at count-1 fits in no bin on top of it.
// Post, true: positions 0..count-1 hold the lexicographically smallest placement of that prefix,
// the one the exhaustive search would find. False: no placement of the prefix exists, and the
// placement of positions 0..count-2 is as before.
bool place_prefix(PackingState& state, SearchWorkspace& work, std::int32_t count);

// Forgets what depends on the items at `position` and later; called after they change.
void items_changed_from(SearchWorkspace& work, std::int32_t position);

}  // namespace binpack
