// The feasibility engine: can this multiset of items be placed into these rooms at all? It keeps
// no order, so it may take the items and rooms in whatever order settles the question soonest.
//
// Where each part lives:
//   feasibility_engine.{h,cpp}  this class: the bounds on the whole set, the witness search, and
//                               the exact search on a copy of the question
//   witness_search.{h,cpp}      the order-free search for a placement (the yes side)
//   placement_check.{h,cpp}     checks that trust nothing the engine computed
//   prefix_questions.{h,cpp}    the questions of an attempt: can the first L items be placed?
//   witness_descent.{h,cpp}     the final placement, led by a witness position by position
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/feasibility/witness_search.h"
#include "solver/packing_state.h"
#include "solver/placement_search.h"
#include "solver/search_counters.h"
#include "solver/search_patience.h"

namespace binpack {

enum class Feasibility : std::uint8_t {
  yes,      // a placement exists, and one was found and checked
  no,       // proved: no placement exists
  unknown,  // the work allowed ran out first
};

// What one question may take: the witness search's steps and the exact search's nodes.
struct QuestionLimits {
  std::uint64_t witness_work = 0;
  std::uint64_t exact_nodes = 0;
};

class FeasibilityEngine {
 public:
  explicit FeasibilityEngine(const SearchPatience& patience) : exact_(patience) {}
  FeasibilityEngine(const FeasibilityEngine&) = delete;
  FeasibilityEngine& operator=(const FeasibilityEngine&) = delete;

  // Pre: every size >= 1, every room >= 0; `hint` is empty or has one entry per item (a room
  // index, or -1), a placement of a similar question to start from; witness.size() ==
  // sizes.size().
  // Post, yes: witness[i] is the room of item i, checked to be a placement. no: no placement
  // exists. unknown: neither was settled within `limits`; witness holds no meaning.
  // May throw std::bad_alloc.
  Feasibility decide(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
                     std::span<const std::int32_t> hint, std::span<std::int32_t> witness,
                     const QuestionLimits& limits, SearchCounters& counters);

  // The yes side alone, under the same pre- and post-conditions: true is decide's yes.
  bool find_witness(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
                    std::span<const std::int32_t> hint, std::span<std::int32_t> witness,
                    std::uint64_t work_limit, SearchCounters& counters);

  // Steps the last witness search took; 0 when the last question had none.
  std::uint64_t last_witness_work() const { return last_witness_work_; }

  // Pre: as decide's, with the items in the order that matters.
  // Post, placed: bins[i] is the room of item i in the lexicographically smallest placement of
  // the items in that order, rooms tried in index order: the one the exhaustive ordered search
  // finds. infeasible: none exists. unknown: `node_limit` nodes did not settle it.
  PlacementSearch::Completion smallest_placement(std::span<const std::int32_t> sizes,
                                                 std::span<const std::int32_t> rooms,
                                                 std::span<std::int32_t> bins,
                                                 std::uint64_t node_limit,
                                                 SearchCounters& counters);

 private:
  // The exact search on the items in `order_` (indexes into `sizes`) and the rooms that are not
  // full, in index order; on placed, bins[i] is item i's room.
  PlacementSearch::Completion search_copy(std::span<const std::int32_t> sizes,
                                          std::span<const std::int32_t> rooms,
                                          std::span<std::int32_t> bins, std::uint64_t node_limit,
                                          SearchCounters& counters);

  WitnessSearch witness_search_;
  std::uint64_t last_witness_work_ = 0;
  PlacementSearch exact_;              // the exact search, on copies of questions
  PackingState copy_;                  // the question it searches: rooms not full, items in order_
  std::vector<std::int32_t> room_of_;  // per bin of copy_, the room it stands for
  std::vector<std::int32_t> order_;    // per position of copy_, the item standing there
};

}  // namespace binpack
