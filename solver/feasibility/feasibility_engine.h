// The feasibility engine: can this multiset of items be placed into these rooms at all? It keeps
// no order, so it may take the items and rooms in whatever order settles the question soonest.
//
// Where each part lives:
//   feasibility_engine.{h,cpp}  this class: the bounds on the whole set, the witness search, and
//                               the exact search on a copy of the question
//   witness_search.{h,cpp}      the order-free search for a placement (the yes side)
//   exact_search.h              the interface of the exact search, which search/ supplies
//   placement_check.{h,cpp}     checks that trust nothing the engine computed
// In search/, which uses it: copy_search.{h,cpp} (the exact search on a copy of a question),
// prefix_questions.{h,cpp} (an attempt's questions: can the first L items be placed?) and
// witness_descent.{h,cpp} (the final placement, led by a witness position by position).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/base/search_counters.h"
#include "solver/feasibility/exact_search.h"
#include "solver/feasibility/witness_search.h"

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
  explicit FeasibilityEngine(ExactSearch& exact) : exact_(exact) {}
  FeasibilityEngine(const FeasibilityEngine&) = delete;
  FeasibilityEngine& operator=(const FeasibilityEngine&) = delete;

  // Pre: every size >= 1, every room >= 0; `hint` is empty or has one entry per item (a room
  // index, or -1), a placement of a similar question to start from; witness.size() ==
  // sizes.size().
  // Post, yes: witness[i] is the room of item i, checked to be a placement. no: no placement
  // exists. unknown: neither was settled within `limits`; witness holds no meaning.
  // Where the witness search may take more than a glance and the exact search has nodes, the
  // exact search's bounds on the whole set are asked between the glance and the rest of the
  // witness search. May throw std::bad_alloc.
  Feasibility decide(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
                     std::span<const std::int32_t> hint, std::span<std::int32_t> witness,
                     const QuestionLimits& limits, SearchCounters& counters);

  // The yes side alone, under the same pre- and post-conditions: true is decide's yes.
  bool find_witness(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
                    std::span<const std::int32_t> hint, std::span<std::int32_t> witness,
                    std::uint64_t work_limit, SearchCounters& counters);

  // Steps the witness searches of the last question took; 0 when it had none.
  std::uint64_t last_witness_work() const { return last_witness_work_; }

  // The exact search behind the questions, for callers that need the ordered answer itself.
  ExactSearch& exact() { return exact_; }

 private:
  // Fills order_ and sorted_ with the items largest first, and sizes placed_ to match.
  void sort_largest_first(std::span<const std::int32_t> sizes);
  // The exact search on sorted_ within `nodes`: yes with its placement mapped back into
  // `witness`; no, counted in `no_counter`; or unknown. Pre: sort_largest_first has run on
  // `sizes`.
  Feasibility ask_exact(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
                        std::span<std::int32_t> witness, std::uint64_t nodes,
                        std::uint64_t& no_counter, SearchCounters& counters);

  WitnessSearch witness_search_;
  std::uint64_t last_witness_work_ = 0;
  ExactSearch& exact_;
  std::vector<std::int32_t> order_;   // the question's items, largest first
  std::vector<std::int32_t> sorted_;  // their sizes in that order
  std::vector<std::int32_t> placed_;  // the exact search's bins, in that order
};

}  // namespace binpack
