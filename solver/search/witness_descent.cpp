#include "solver/search/witness_descent.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "solver/base/index.h"
#include "solver/feasibility/placement_check.h"

namespace binpack {

namespace {

class Descent {
 public:
  Descent(PackingState& state, std::span<const std::int32_t> witness, PlacementSearch& search,
          FeasibilityEngine& engine, const DescentLimits& limits, SearchCounters& counters)
      : state_(state),
        search_(search),
        engine_(engine),
        limits_(limits),
        counters_(counters),
        count_(state.item_count),
        room_(state.bin_room),
        witness_(witness.begin(), witness.end()) {}

  void run(std::int32_t placed) {
    placed_ = placed;
    if (placed > 0 && !agrees_below(placed)) adopt_old_prefix(placed);
    // While the descent has chosen what the smallest placement of positions 0..placed-1 chose,
    // that placement's next bin bounds the choice from below: any lower bin would give that
    // prefix a smaller placement.
    for (std::int32_t p = 0; p < count_; ++p) {
      const std::int32_t old = agreeing_ && p < placed ? state_.item_bin[at(p)] : 0;
      if (!choose(p, old)) return;  // the exact search placed the rest
      agreeing_ = agreeing_ && p < placed && state_.item_bin[at(p)] == old;
    }
  }

 private:
  bool agrees_below(std::int32_t placed) const {
    return std::equal(witness_.begin(), witness_.begin() + placed, state_.item_bin.begin());
  }

  // When the whole smallest placement of positions 0..placed-1 can be completed, the answer
  // starts with it: one question instead of one per position where the witness differs.
  void adopt_old_prefix(std::int32_t placed) {
    std::vector<std::int32_t> rooms = room_;
    for (std::int32_t p = 0; p < placed; ++p) {
      rooms[at(state_.item_bin[at(p)])] -= state_.item_size[at(p)];
    }
    if (ask(placed, rooms) == Feasibility::yes) {
      std::copy_n(state_.item_bin.begin(), placed, witness_.begin());
      std::copy(found_.begin(), found_.end(), witness_.begin() + placed);
    }
  }

  // The residual question: can positions `from`..count-1 be placed into `rooms`? On yes, found_
  // holds the placement.
  Feasibility ask(std::int32_t from, std::span<const std::int32_t> rooms) {
    const auto rest = static_cast<std::size_t>(count_ - from);
    if (work_spent_ + rest > limits_.work_most) return Feasibility::unknown;
    found_.resize(rest);
    const std::span<const std::int32_t> sizes(state_.item_size.data() + from, rest);
    const std::span<const std::int32_t> hint(witness_.data() + from, rest);
    QuestionLimits question = limits_.question;
    question.witness_work = std::min(question.witness_work, limits_.work_most - work_spent_ - rest);
    const Feasibility answer = engine_.decide(sizes, rooms, hint, found_, question, counters_);
    work_spent_ += rest + engine_.last_witness_work();
    return answer;
  }

  // Chooses the bin of position p, no lower than `floor`; false when the exact search placed p
  // and everything after it.
  bool choose(std::int32_t p, std::int32_t floor) {
    ++counters_.descent_steps;
    const std::int32_t size = state_.item_size[at(p)];
    // Of two equal sizes in a row, the second never takes a lower bin in the smallest placement:
    // exchanging them would give a smaller one.
    if (p > 0 && state_.item_size[at(p - 1)] == size) {
      floor = std::max(floor, state_.item_bin[at(p - 1)]);
    }
    std::int32_t chosen = witness_[at(p)];
    assert(chosen >= floor);  // the witness completes the choices made, which are the smallest
    tried_.clear();
    const auto bins = static_cast<std::int32_t>(room_.size());
    for (std::int32_t b = floor; b < chosen && b < bins; ++b) {
      if (room_[at(b)] < size) continue;
      // Rooms of equal worth pose the same question.
      if (std::find(tried_.begin(), tried_.end(), room_[at(b)]) != tried_.end()) continue;
      tried_.push_back(room_[at(b)]);
      if (count_ - p <= limits_.exact_items_most) {
        place_rest_exactly(p);
        return false;
      }
      room_[at(b)] -= size;
      const Feasibility answer = ask(p + 1, room_);
      room_[at(b)] += size;
      if (answer == Feasibility::unknown) {
        place_rest_exactly(p);
        return false;
      }
      if (answer == Feasibility::yes) {
        std::copy(found_.begin(), found_.end(), witness_.begin() + p + 1);
        chosen = b;
        break;
      }
    }
    state_.item_bin[at(p)] = chosen;
    room_[at(chosen)] -= size;
    return true;
  }

  // Positions p..count-1 by the exact ordered search, into the rooms as they stand. While the
  // choices agree with the smallest placement of positions 0..placed-1, that is the search that
  // holds it, resumed where it stands: what it has refuted need not be refuted again.
  void place_rest_exactly(std::int32_t p) {
    ++counters_.descent_exact;
    if (agreeing_) {
      [[maybe_unused]] const auto result =
          search_.place_longer(state_, placed_, count_, std::numeric_limits<std::uint64_t>::max());
      assert(result == PlacementSearch::Completion::placed);
      return;
    }
    const auto rest = static_cast<std::size_t>(count_ - p);
    found_.resize(rest);
    const std::span<const std::int32_t> sizes(state_.item_size.data() + p, rest);
    [[maybe_unused]] const auto result = engine_.exact().smallest_placement(
        sizes, room_, found_, std::numeric_limits<std::uint64_t>::max(), counters_);
    assert(result == ExactSearch::Result::placed);  // the witness places them
    std::copy(found_.begin(), found_.end(), state_.item_bin.begin() + p);
  }

  PackingState& state_;
  PlacementSearch& search_;  // its rooms hold the smallest placement of positions 0..placed_-1
  FeasibilityEngine& engine_;
  const DescentLimits& limits_;
  SearchCounters& counters_;
  std::int32_t count_;
  std::int32_t placed_ = 0;
  bool agreeing_ = true;  // every choice so far is that of the smallest placement of 0..placed_-1
  std::uint64_t work_spent_ = 0;       // by the questions so far, as limits_.work_most counts it
  std::vector<std::int32_t> room_;     // per bin: capacity less the sizes of the chosen positions
  std::vector<std::int32_t> witness_;  // a placement of every position consistent with the choices
  std::vector<std::int32_t> found_;    // the last residual question's placement
  std::vector<std::int32_t> tried_;    // rooms refuted at the current position
};

}  // namespace

void descend_to_smallest(PackingState& state, std::int32_t placed,
                         std::span<const std::int32_t> witness, PlacementSearch& search,
                         FeasibilityEngine& engine, const DescentLimits& limits,
                         SearchCounters& counters) {
  assert(is_placement({state.item_size.data(), static_cast<std::size_t>(state.item_count)},
                      state.bin_room, witness));
  Descent(state, witness, search, engine, limits, counters).run(placed);
  assert(is_placement({state.item_size.data(), static_cast<std::size_t>(state.item_count)},
                      state.bin_room,
                      {state.item_bin.data(), static_cast<std::size_t>(state.item_count)}));
}

}  // namespace binpack
