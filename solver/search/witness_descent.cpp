#include "solver/search/witness_descent.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "solver/base/index.h"
#include "solver/base/knobs.h"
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
    count_rests(0);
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
      // Where the witness can be rearranged so that the item goes to the lower bin, there is no
      // question to ask.
      if (exchange_rests(p, b, chosen) || move_into(p, b, chosen)) {
        chosen = b;
        break;
      }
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
        witness_[at(p)] = b;
        count_rests(p);
        ++counters_.descent_moves;
        chosen = b;
        break;
      }
    }
    state_.item_bin[at(p)] = chosen;
    room_[at(chosen)] -= size;
    rest_[at(chosen)] -= size;
    return true;
  }

  // rest_[b]: the total the witness puts into bin b at positions p and later; and each bin's
  // positions from p on, as the witness has them now.
  void count_rests(std::int32_t p) {
    rest_.assign(room_.size(), 0);
    first_.assign(room_.size(), -1);
    next_.resize(witness_.size());
    for (std::int32_t q = count_ - 1; q >= p; --q) {
      const std::int32_t bin = witness_[at(q)];
      rest_[at(bin)] += state_.item_size[at(q)];
      next_[at(q)] = first_[at(bin)];
      first_[at(bin)] = q;
    }
  }

  // Pre: the witness places positions p and later into room_, item p into `upper`. Post, true: it
  // still does, with item p in `lower`: moved there where it fits beside lower's part, or where
  // some of lower's later items make way for it by going to `upper`, whose part loses item p.
  // The search for those items counts against the questions' work, and is not made once too
  // little is left for it, so that many bins below the witness's cost no more than the questions.
  bool move_into(std::int32_t p, std::int32_t lower, std::int32_t upper) {
    const std::int32_t size = state_.item_size[at(p)];
    const std::int64_t need = rest_[at(lower)] + size - room_[at(lower)];
    if (need > 0) {
      if (work_spent_ + knobs::DESCENT_MOVE_STEPS > limits_.work_most) return false;
      // The bin's list is as count_rests left it: an item moved out since is skipped, and one
      // moved in is missing, which only misses a chance.
      out_.clear();
      for (std::int32_t q = first_[at(lower)]; q >= 0; q = next_[at(q)]) {
        if (q > p && witness_[at(q)] == lower) out_.push_back(q);
      }
      const std::int64_t most = room_[at(upper)] - rest_[at(upper)] + size;
      const bool found = choose_out(need, most);
      work_spent_ += out_.size();
      if (!found) return false;
      for (const std::int32_t q : out_) {
        witness_[at(q)] = upper;
        rest_[at(lower)] -= state_.item_size[at(q)];
        rest_[at(upper)] += state_.item_size[at(q)];
      }
    }
    witness_[at(p)] = lower;
    rest_[at(upper)] -= size;
    rest_[at(lower)] += size;
    assert(witness_fits(p));
    ++counters_.descent_exchanges;
    return true;
  }

  // Debug check of a rearranged witness: it places positions p and later into room_, and rest_
  // holds what it puts into each bin.
  [[maybe_unused]] bool witness_fits(std::int32_t p) const {
    const auto rest = static_cast<std::size_t>(count_ - p);
    std::vector<std::int64_t> load(room_.size(), 0);
    for (std::int32_t q = p; q < count_; ++q) load[at(witness_[at(q)])] += state_.item_size[at(q)];
    return load == rest_ &&
           is_placement({state_.item_size.data() + p, rest}, room_, {witness_.data() + p, rest});
  }

  // Of the positions in out_, keeps a set whose sizes sum to between `least` and `most`, found by
  // a depth-first search over them in order within knobs::DESCENT_MOVE_STEPS steps, which it adds
  // to work_spent_; false when none was found.
  bool choose_out(std::int64_t least, std::int64_t most) {
    const auto n = static_cast<std::int32_t>(out_.size());
    suffix_.assign(out_.size() + 1, 0);
    for (std::int32_t k = n - 1; k >= 0; --k) {
      suffix_[at(k)] = suffix_[at(k) + 1] + state_.item_size[at(out_[at(k)])];
    }
    if (suffix_[0] < least) return false;
    // taken_[k]: whether out_[k] is in the set; the search backs up to the last one taken.
    taken_.assign(out_.size(), 0);
    std::int64_t sum = 0;
    std::int32_t k = 0;
    std::uint32_t steps = 0;
    for (; steps < knobs::DESCENT_MOVE_STEPS; ++steps) {
      if (sum >= least) break;
      if (k < n && sum + suffix_[at(k)] >= least) {
        const std::int32_t size = state_.item_size[at(out_[at(k)])];
        if (sum + size <= most) {
          taken_[at(k)] = 1;
          sum += size;
        }
        ++k;
        continue;
      }
      // Back up: drop the last item taken and go on past it.
      std::int32_t last = k - 1;
      while (last >= 0 && taken_[at(last)] == 0) --last;
      if (last < 0) break;
      taken_[at(last)] = 0;
      sum -= state_.item_size[at(out_[at(last)])];
      k = last + 1;
    }
    work_spent_ += steps;
    if (sum < least) return false;
    std::int32_t kept = 0;
    for (std::int32_t j = 0; j < n; ++j) {
      if (taken_[at(j)] != 0) out_[at(kept++)] = out_[at(j)];
    }
    out_.resize(at(kept));
    return true;
  }

  // Pre: the witness places positions p and later into room_, item p into `upper`. Post, true: it
  // still does, with the two bins' parts from p on exchanged, so that item p is in `lower`.
  bool exchange_rests(std::int32_t p, std::int32_t lower, std::int32_t upper) {
    if (rest_[at(upper)] > room_[at(lower)] || rest_[at(lower)] > room_[at(upper)]) return false;
    for (std::int32_t q = p; q < count_; ++q) {
      std::int32_t& bin = witness_[at(q)];
      if (bin == lower) {
        bin = upper;
      } else if (bin == upper) {
        bin = lower;
      }
    }
    std::swap(rest_[at(lower)], rest_[at(upper)]);
    assert(witness_fits(p));
    ++counters_.descent_exchanges;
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
  std::vector<std::int64_t> rest_;     // per bin: what the witness puts there from the current
                                       // position on (count_rests)
  std::vector<std::int32_t> first_;    // per bin: its first position from the current one on, as
                                       // count_rests found it, or -1
  std::vector<std::int32_t> next_;     // per position: the next one of the same bin then, or -1
  std::vector<std::int32_t> out_;      // move_into's later items of a bin, then those it moves
  std::vector<std::int64_t> suffix_;   // choose_out's sums of out_ from each index on
  std::vector<std::uint8_t> taken_;    // choose_out's set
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
