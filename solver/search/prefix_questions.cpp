#include "solver/search/prefix_questions.h"

#include <algorithm>
#include <cassert>

#include "solver/base/knobs.h"
#include "solver/feasibility/placement_check.h"

namespace binpack {

void PrefixQuestions::start(const PackingState& state) {
  capacity_ = state.bin_room;
  witness_.clear();  // grows with the first witness: a run that first fit settles never needs it
  witness_length_ = 0;
}

std::span<const std::int32_t> PrefixQuestions::witness(std::int32_t length) const {
  assert(has_witness(length));
  return {witness_.data(), static_cast<std::size_t>(length)};
}

Feasibility PrefixQuestions::ask(PackingState& state, PlacementSearch& search, std::int32_t length,
                                 std::int32_t& placed, std::uint64_t witness_work,
                                 std::uint64_t node_limit) {
  assert(placed < length && length <= state.item_count);
  SearchCounters& counters = search.counters();
  ++counters.questions;
  const auto n = static_cast<std::size_t>(length);
  const std::span<const std::int32_t> sizes(state.item_size.data(), n);
  last_witness_work_ = 0;
  if (witness_work >= knobs::WITNESS_PASSES_LEAST * (n + capacity_.size())) {
    // The witness search starts from the longest placement at hand of a shorter prefix: the one
    // it found last, or the smallest placement the search keeps.
    hint_.assign(n, NO_BIN);
    if (witness_length_ >= placed) {
      std::copy_n(witness_.begin(), std::min<std::size_t>(n, std::size_t(witness_length_)),
                  hint_.begin());
    } else {
      std::copy_n(state.item_bin.begin(), placed, hint_.begin());
    }
    found_.resize(n);
    const bool found =
        engine_.find_witness(sizes, capacity_, hint_, found_, witness_work, counters);
    last_witness_work_ = engine_.last_witness_work() + n;  // and the hint's and the check's pass
    if (found) {
      if (witness_.size() < n) witness_.resize(n);
      std::copy(found_.begin(), found_.end(), witness_.begin());
      witness_length_ = length;
      return Feasibility::yes;
    }
  }
  // The search of the attempt itself: it resumes from the smallest placement it keeps, its
  // refuters know this order's prefixes, and a placement it finds is the prefix's smallest.
  if (node_limit > 0) {
    const std::uint64_t before = counters.nodes;
    const auto result = search.place_longer(state, placed, length, node_limit);
    counters.question_nodes += counters.nodes - before;
    if (result == PlacementSearch::Completion::placed) {
      ++counters.yes_by_search;
      placed = length;
      return Feasibility::yes;
    }
    if (result == PlacementSearch::Completion::infeasible) {
      assert(length > static_cast<std::int32_t>(ENUMERATION_ITEMS_MOST) ||
             state.bin_count > static_cast<std::int32_t>(ENUMERATION_ROOMS_MOST) ||
             !exists_placement(sizes, capacity_));
      ++counters.no_by_search;
      return Feasibility::no;
    }
  }
  ++counters.unknown_answers;
  return Feasibility::unknown;
}

}  // namespace binpack
