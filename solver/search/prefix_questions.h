// The questions an attempt asks: can the first `length` items of the active order be placed at
// all? The answer is monotone in the length, so the attempt's failure, the longest prefix that can
// be placed, is found by asking a few lengths.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/base/packing_state.h"
#include "solver/feasibility/feasibility_engine.h"
#include "solver/search/placement_search.h"

namespace binpack {

class PrefixQuestions {
 public:
  explicit PrefixQuestions(FeasibilityEngine& engine) : engine_(engine) {}

  // Pre: state.bin_room holds the capacities, for the run. The buffers grow with the questions.
  void start(const PackingState& state);

  // Pre: positions 0..placed-1 hold the lexicographically smallest placement of that prefix,
  // placed < length <= state.item_count, and length does not exceed the longest prefix whose
  // total fits the bins.
  // Post, yes: the prefix can be placed, and witness() holds a placement of it, or `placed` has
  // become `length` (the search found the prefix's smallest placement, which is then the
  // witness). no: it cannot. unknown: neither within the limits; nothing changed. The witness
  // search gets `witness_work` steps (none at 0) and the search `node_limit` nodes.
  Feasibility ask(PackingState& state, PlacementSearch& search, std::int32_t length,
                  std::int32_t& placed, std::uint64_t witness_work, std::uint64_t node_limit);

  // A placement of the first `length` positions, when the last yes came from the witness search
  // and no drop at a lower position came since.
  std::span<const std::int32_t> witness(std::int32_t length) const;
  bool has_witness(std::int32_t length) const { return witness_length_ >= length; }

  // Steps the last question's witness search took, with its start: 0 when it had none.
  std::uint64_t last_witness_work() const { return last_witness_work_; }

  // Pre: the item at `position` was dropped and another took its place.
  void dropped(std::int32_t position) { witness_length_ = std::min(witness_length_, position); }

 private:
  FeasibilityEngine& engine_;
  std::span<const std::int32_t> capacity_;  // per bin, for the run
  std::vector<std::int32_t> witness_;       // 0..witness_length_-1: a placement of that prefix
  std::int32_t witness_length_ = 0;
  std::uint64_t last_witness_work_ = 0;
  std::vector<std::int32_t> hint_;   // per position of the question: a bin to start from, or -1
  std::vector<std::int32_t> found_;  // the witness search's answer
};

}  // namespace binpack
