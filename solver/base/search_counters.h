// What the placement search did, counted for benchmarks and tests. The counters never steer the
// search.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace binpack {

// The refuters of the search. Each proves that a node has no completion. The order here is the
// order of the counters in the output of the benchmarks, not the order in which they run:
// RefuterList's constructor (bounds/refuter_list.cpp) sets that, cheapest first.
enum class Refuter : std::uint8_t {
  largest_and_total,  // largest item vs largest room, total size vs usable room
  scarce_rooms,       // many bins: the few usable rooms gathered and tested in full
  reachable_fill,     // every room cut to what the remaining items can fill exactly
  failure_memo,       // an equivalent node at the same depth has failed
  size_thresholds,    // items of size t or more vs the places rooms have for them
  single_item_rooms,  // rooms that take one item hold no more than a matching
  dual_feasible,      // sizes and rooms weighed by superadditive functions
  completion_oracle,  // exact test for a few items in a few rooms
  reduced_cost,       // the prefix's LP weights: items left outweigh what the rooms hold
  pattern_lp,         // the LP over packing patterns, certified by integer knapsacks
  size_counts,        // the LP refuter's counting proof: items of a size and more vs their places
  pattern_lp_again,   // the LP of a long node run again, with more pivots, after it ran out
  long_completion,    // the exact test again at a long node, with more work
  exact_fill,         // no slack: the bins filled exactly, one by one, around the smallest item
  count,
};

inline constexpr std::size_t REFUTER_COUNT = static_cast<std::size_t>(Refuter::count);

std::string_view refuter_name(Refuter refuter);

struct SearchCounters {
  std::uint64_t attempts = 0;          // placement attempts, one more than the items dropped
  std::uint64_t greedy_places = 0;     // items placed by first fit on top of the known placement
  std::uint64_t exact_searches = 0;    // prefixes that needed the backtracking search
  std::uint64_t nodes = 0;             // nodes the backtracking search entered
  std::uint64_t backtracks = 0;        // steps the backtracking search took back up one position
  std::int64_t longest_unwind = 0;     // most positions one exact search backed up below its start
  std::uint64_t dominance_cuts = 0;    // nodes closed because their dominant child failed
  std::uint64_t symmetry_skips = 0;    // bins skipped because a bin of equal worth had failed
  std::uint64_t long_node_checks = 0;  // nodes looked at again because their subtree took long
  std::uint64_t fitting_tries = 0;     // tries at the longest prefix whose total fits the bins
  std::uint64_t fitting_placed = 0;    // those that placed it
  std::uint64_t fitting_refuted = 0;   // those that proved it infeasible
  std::uint64_t fitting_nodes = 0;     // nodes all those tries entered (counted in `nodes` too)
  // attempts that failed where the one before did, known without a search because their item
  // there is no smaller than the one dropped
  std::uint64_t repeated_failures = 0;
  // The feasibility engine: questions "can these items be placed at all?", by what settled them.
  std::uint64_t questions = 0;          // asked, of prefixes and of the descent's residuals
  std::uint64_t yes_by_witness = 0;     // a witness search found a placement
  std::uint64_t yes_by_weights = 0;     // of those, its exchange search with item weights
  std::uint64_t yes_by_search = 0;      // an exact search found one
  std::uint64_t no_by_total = 0;        // the total or the largest item exceeds the rooms
  std::uint64_t no_by_search = 0;       // an exact search or its refuters proved none exists
  std::uint64_t no_by_bounds = 0;       // the exact search's bounds on the whole set did, asked
                                        // before the witness search took more than a glance
  std::uint64_t unknown_answers = 0;    // neither within the question's limits
  std::uint64_t question_nodes = 0;     // nodes questions took (those of the attempt's own search
                                        // are counted in `nodes` too)
  std::uint64_t fallback_attempts = 0;  // attempts the questions left open, settled as before
  std::uint64_t top_witnesses = 0;      // extensions ended by a witness at the longest length open
  std::uint64_t descent_steps = 0;      // positions the witness-led descent placed
  std::uint64_t descent_moves = 0;      // positions it moved lower by a question answered yes
  std::uint64_t descent_exchanges = 0;  // positions it moved lower by rearranging its witness
                                        // (two bins' later parts, or one item), no question asked
  std::uint64_t descent_exact = 0;      // residuals of the descent left to the exact search
  std::array<std::uint64_t, REFUTER_COUNT> refuted{};  // nodes each refuter closed

  std::uint64_t& refuted_by(Refuter refuter) { return refuted[static_cast<std::size_t>(refuter)]; }
  std::uint64_t refuted_by(Refuter refuter) const {
    return refuted[static_cast<std::size_t>(refuter)];
  }
};

}  // namespace binpack
