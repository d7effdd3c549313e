// Order-free search for a witness: a placement of a multiset of items into rooms that respects
// every room. It never proves that none exists; failing to find one within its work limit means
// nothing. Used to settle "can these items be placed at all?" from the yes side, where the
// ordered search would have to refute every lexicographically smaller placement first.
//
// The methods, cheapest first (each in its own file beside this one):
//   partial_placement  the working record: items in bins, none over its room, and the rest
//   greedy_packers     first fit and best fit decreasing, minimum bin slack
//   exchange_search    local search exchanging items between a bin and the unplaced ones, by
//                      sizes or, in exchange_weights, with item weights
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/feasibility/exchange_search.h"
#include "solver/feasibility/greedy_packers.h"
#include "solver/feasibility/partial_placement.h"
#include "solver/feasibility/work_budget.h"

namespace binpack {

class WitnessSearch {
 public:
  // Which method gave the last witness.
  // weighted_exchange: the exchange search with item weights, from the greedy start.
  enum class Method { none, hint, first_fit, best_fit, minimum_slack, exchange, weighted_exchange };

  // Pre: every size and room >= 1 (rooms may be 0 for full bins); sizes in any order;
  // bin_of.size() == sizes.size(). `hint`, when not empty, has one entry per item: a bin, or -1
  // for an item it leaves out; it seeds the search (a witness of a similar question to repair).
  // Post, true: bin_of[i] is the bin of item i, and in every bin the sizes sum to at most its
  // room. False: nothing found within `work_limit` elementary steps; bin_of holds no meaning.
  // Deterministic: the same arguments give the same answer and the same work. Allocates only
  // when the problem is larger than any seen before by this object.
  bool find(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
            std::span<const std::int32_t> hint, std::span<std::int32_t> bin_of,
            std::uint64_t work_limit);

  // Work spent by the last call to find, in the unit of work_limit.
  std::uint64_t last_work() const { return last_work_; }
  // The method that found the last witness; none when the last call found none.
  Method last_method() const { return last_method_; }
  // Exchanges and kicks of the local search, over every call.
  std::uint64_t exchange_moves() const { return exchange_.moves(); }
  std::uint64_t exchange_kicks() const { return exchange_.kicks(); }

 private:
  Method search(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
                std::span<const std::int32_t> hint, WorkBudget& work);
  // Keeps the placement as the start for the local search if it leaves less out than the last.
  void remember_if_better();
  void restore_best(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms);

  PartialPlacement placement_;  // the placement being built or searched
  GreedyPackers greedy_;
  ExchangeSearch exchange_;
  std::vector<std::int32_t> by_room_;    // bins by room, largest first, then index
  std::vector<std::int32_t> best_bins_;  // bin of each item in the best greedy placement
  std::int64_t best_unplaced_ = 0;       // total size that placement leaves out; -1 when none
  std::uint64_t last_work_ = 0;
  Method last_method_ = Method::none;
};

}  // namespace binpack
