#include "solver/search/pack_items.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <new>
#include <utility>

#include "solver/base/index.h"
#include "solver/feasibility/feasibility_engine.h"
#include "solver/search/attempt_budgets.h"
#include "solver/search/copy_search.h"
#include "solver/search/placement_search.h"
#include "solver/search/prefix_questions.h"
#include "solver/search/witness_descent.h"

namespace binpack {

namespace {

// Every attempt fails exactly at the longest prefix of the active order that can be placed at
// all: in a failed attempt every node fails, so the exhaustive search visits every placement of
// every prefix. That prefix only grows from one attempt to the next, because a drop at position
// f leaves positions 0..f-1 alone. Whether a prefix can be placed is a question about a multiset
// of items and rooms, with no order in it, and its answer is monotone in the prefix's length; so
// an attempt asks the feasibility engine a few lengths above the last failure, and only the last
// attempt's answer needs the order.
//
// An attempt that fails at f has proved that positions 0..f-1 cannot take the item it drops along
// with them. The item that takes its place is the last active one, and the items after f keep
// their order, largest first, so from one such drop to the next the last item only grows. When it
// is no smaller than the item dropped, the next attempt fails at f as well, with nothing to ask:
// had it a placement, the smaller item would have fitted in the larger one's room.
class Attempts {
 public:
  Attempts(PackingState& state, PlacementSearch& search, FeasibilityEngine& engine,
           const SearchPatience& patience)
      : state_(state),
        search_(search),
        engine_(engine),
        patience_(patience),
        fitting_(state),
        budget_(state, patience),
        witness_budget_(state),
        bins_(static_cast<std::uint64_t>(state.bin_count)),
        questions_(engine) {
    questions_.start(state);
  }

  void run() {
    const std::int32_t total_items = state_.item_count;
    std::int32_t refused_size = 0;  // the last failure refused an item of this size at `known_`
    while (state_.item_count > 0) {
      search_.poll().tick();
      ++search_.counters().attempts;
      std::int32_t failure = known_;
      if (refused_size > 0 && known_ < state_.item_count &&
          state_.item_size[at(known_)] >= refused_size) {
        ++search_.counters().repeated_failures;
      } else {
        failure = longest_placeable();
      }
      if (failure == state_.item_count) break;

      // The attempt failed; the item at the first position that cannot be added is dropped, and
      // the last active item takes its place.
      state_.deepest_failure = failure;
      const std::int32_t last = --state_.item_count;
      const std::int32_t dropped = state_.item_size[at(failure)];
      refused_size = dropped;
      state_.item_bin[at(last)] = NO_BIN;
      std::swap(state_.item_size[at(last)], state_.item_size[at(failure)]);
      std::swap(state_.item_origin[at(last)], state_.item_origin[at(failure)]);
      search_.items_changed_from(state_, failure);
      fitting_.dropped(state_, failure, dropped);
      questions_.dropped(failure);
      known_ = failure;
    }
    if (state_.item_count > 0 && placed_ < state_.item_count) {
      const DescentLimits limits{
          {witness_work(state_.item_count), patience_.descent_question_nodes},
          patience_.descent_exact_items,
          witness_budget_.limit(search_.counters(), std::numeric_limits<std::uint64_t>::max())};
      descend_to_smallest(state_, placed_, questions_.witness(state_.item_count), search_, engine_,
                          limits, search_.counters());
    }
    state_.item_count = total_items;
  }

 private:
  std::uint64_t witness_work(std::int32_t items) const {
    return std::min(patience_.witness_work_most,
                    patience_.witness_work_first +
                        patience_.witness_work_per_item * static_cast<std::uint64_t>(items));
  }

  // The attempt's failure: the longest prefix of the active order that can be placed.
  std::int32_t longest_placeable() {
    const std::int32_t count = state_.item_count;
    placed_ = search_.place_first_fit_run(state_, placed_, count);
    if (placed_ == count) return count;
    known_ = std::max(known_, placed_);
    // Prefixes this long or longer cannot be placed; their total alone exceeds the bins'.
    std::int32_t infeasible_from = std::min(count, fitting_.end(state_)) + 1;
    // From the top, where the failure of a barely overfull run mostly lies, down one length
    // after each proof, and by halves once a length has fitted. The search's share of each
    // question is what the tries at the longest prefix whose total fits had: a tight prefix's
    // bounds are far stronger than a shorter one's, whose subtrees hold slack that the later
    // items would have filled, and a prefix just refuted leaves the one below it the tightest
    // still open. A length left open leaves the failure open too, whatever is learnt below it:
    // the attempt goes on by extending the smallest placement.
    bool halve = false;
    while (infeasible_from - known_ > 1) {
      const std::int32_t length =
          halve ? known_ + (infeasible_from - known_) / 2 : infeasible_from - 1;
      const Feasibility answer = ask(length);
      if (answer == Feasibility::unknown) return fall_back(infeasible_from);
      if (answer == Feasibility::no) {
        infeasible_from = length;  // the one below is now the tightest still open
      } else {
        known_ = length;
        if (placed_ == length && placed_ < count) {
          placed_ = search_.place_first_fit_run(state_, placed_, count);
          known_ = std::max(known_, placed_);
        }
        halve = true;
      }
    }
    return known_;
  }

  Feasibility ask(std::int32_t length) {
    // The next position alone is what extending the smallest placement asks anyway, and with no
    // limit: a try there would only lose its nodes when it runs out.
    const std::uint64_t limit = length > placed_ + 1 ? budget_.limit(search_.counters()) : 0;
    const std::uint64_t earned = witness_budget_.limit(search_.counters(), witness_work(length));
    // Nothing to answer with: the attempt is left to the search at once.
    if (limit == 0 && earned == 0) return Feasibility::unknown;
    // Where the search may try too, the witness search first takes only a few greedy passes: most
    // questions that a long exchange search would answer, the search's try answers for less, and
    // the exchange search gets what it has earned only where that try ran out.
    const std::uint64_t glance =
        knobs::WITNESS_GLANCE_PASSES * (static_cast<std::uint64_t>(length) + bins_);
    const std::uint64_t work = limit > 0 ? std::min(earned, glance) : earned;
    const std::uint64_t before = search_.counters().nodes;
    const std::uint64_t witnessed = search_.counters().yes_by_witness;
    const Feasibility answer = questions_.ask(state_, search_, length, placed_, work, limit);
    witness_budget_.spent(questions_.last_witness_work(),
                          search_.counters().yes_by_witness > witnessed);
    if (limit > 0) {
      budget_.spent(search_.counters().nodes - before, length, answer == Feasibility::unknown);
    }
    if (answer != Feasibility::unknown) return answer;
    // The search's nodes have earned the witness search more work than it had: a second look.
    const std::uint64_t more = witness_budget_.limit(search_.counters(), witness_work(length));
    if (more <= work || more < static_cast<std::uint64_t>(length)) return answer;
    const Feasibility second = questions_.ask(state_, search_, length, placed_, more, 0);
    witness_budget_.spent(questions_.last_witness_work(),
                          search_.counters().yes_by_witness > witnessed);
    return second;
  }

  // Where the questions left the failure open, it is found as before: by extending the smallest
  // placement of the prefix that the search keeps, up to the shortest length the questions proved
  // infeasible. Where first fit stops, a try at the longest prefix still open comes first, while
  // the budget allows; a proof that it is infeasible bounds the failure from above, and the next
  // try is one item shorter. A length a witness showed to fit is no help here: a search straight
  // to its smallest placement costs more than the extension's tries, whose tight prefixes' bounds
  // close most of the way.
  std::int32_t fall_back(std::int32_t infeasible_from) {
    SearchCounters& counters = search_.counters();
    ++counters.fallback_attempts;
    const std::int32_t count = state_.item_count;
    bool first_fit_stopped = true;  // the questions left placed_ where first fit stops
    while (placed_ < count) {
      if (!first_fit_stopped) placed_ = search_.place_first_fit_run(state_, placed_, count);
      first_fit_stopped = false;
      if (placed_ == count || placed_ + 1 >= infeasible_from) break;
      const std::int32_t target = std::min(fitting_.end(state_), infeasible_from - 1);
      const std::uint64_t limit = budget_.limit(counters);
      if (target > placed_ + 1 && limit > 0) {
        const std::uint64_t before = counters.nodes;
        const auto result = search_.place_longer(state_, placed_, target, limit);
        const std::uint64_t nodes = counters.nodes - before;
        budget_.spent(nodes, target, result == PlacementSearch::Completion::unknown);
        ++counters.fitting_tries;
        counters.fitting_nodes += nodes;
        if (result == PlacementSearch::Completion::placed) {
          ++counters.fitting_placed;
          placed_ = target;
          continue;
        }
        if (result == PlacementSearch::Completion::infeasible) {
          ++counters.fitting_refuted;
          infeasible_from = target;
          continue;
        }
      }
      // One position further. While that step takes long, the witness search looks again at the
      // longest length still open; a placement found there ends the attempt (TopWitness).
      TopWitness top(*this, infeasible_from);
      const auto step = search_.place_next(state_, placed_ + 1, top);
      if (step == PlacementSearch::Completion::infeasible) break;
      if (step == PlacementSearch::Completion::unknown) return known_;  // the witness found it
      ++placed_;
    }
    known_ = placed_;
    return placed_;
  }

  // While a step of the extension searches, the witness search looks at the longest length still
  // open, each time with twice the work it last missed with: a tight prefix whose placement the
  // local search needs long to find would otherwise wait for the ordered search to refute every
  // smaller placement first. The step earns those looks as it runs, in ticks of its poll, which
  // follow its time more closely than its nodes (a node ticks once per LP pivot): a step settled
  // at once has none, and a long one a share of its time (knobs::TOP_STEPS_PER_TICK). They come
  // from inside the step's search, which goes on where it stands when nothing is found; a placement
  // found stops it, and with the length above proved infeasible, that length is the attempt's
  // failure (known_).
  class TopWitness final : public SearchInterrupt {
   public:
    TopWitness(Attempts& attempts, std::int32_t infeasible_from)
        : attempts_(attempts), top_(infeasible_from - 1), start_(attempts.ticks()) {
      if (top_ != attempts_.top_length_) {
        attempts_.top_length_ = top_;
        attempts_.top_work_ = attempts_.witness_work(top_);
      }
    }
    std::uint64_t next_look() override {
      const Attempts& a = attempts_;
      if (top_ <= std::max(a.known_, a.placed_)) return std::numeric_limits<std::uint64_t>::max();
      return std::max(a.ticks() + 1, start_ + (spent_ + a.top_work_) / knobs::TOP_STEPS_PER_TICK);
    }
    bool stop() override {
      Attempts& a = attempts_;
      // Mid-search the placement of the shorter prefix is not at hand: a known length of 0 makes
      // the last witness the hint.
      std::int32_t no_placement = 0;
      const Feasibility answer =
          a.questions_.ask(a.state_, a.search_, top_, no_placement, a.top_work_, 0);
      spent_ += a.questions_.last_witness_work();
      if (answer != Feasibility::yes) {
        a.top_work_ *= 2;
        return false;
      }
      a.known_ = top_;
      ++a.search_.counters().top_witnesses;
      return true;
    }

   private:
    Attempts& attempts_;
    std::int32_t top_;
    std::uint64_t start_;      // the poll's ticks when the step began
    std::uint64_t spent_ = 0;  // the steps the looks have taken
  };

  std::uint64_t ticks() const { return search_.poll().ticks(); }

  PackingState& state_;
  PlacementSearch& search_;
  FeasibilityEngine& engine_;
  const SearchPatience& patience_;
  FittingPrefix fitting_;
  TryBudget budget_;
  WitnessBudget witness_budget_;
  std::uint64_t bins_;  // the bin count, for the witness search's passes
  PrefixQuestions questions_;
  std::int32_t top_length_ = -1;  // the length the last TopWitness looked at
  std::uint64_t top_work_ = 0;    // the work its next look may take
  std::int32_t placed_ = 0;  // positions 0..placed_-1 hold the smallest placement of that prefix
  std::int32_t known_ = 0;   // a prefix this long can be placed (placed_ <= known_)
};

}  // namespace

bool pack_items(PackingState& state, SearchCounters* counters, const SearchPatience& patience,
                StopPoll* poll) {
  try {
    PlacementSearch search(patience, poll);
    search.start(state);
    CopySearch copies(patience, poll, &search.counters());
    FeasibilityEngine engine(copies);
    try {
      Attempts(state, search, engine, patience).run();
    } catch (const SearchStopped&) {
      if (counters != nullptr) *counters = search.counters();
      throw;
    }
    if (counters != nullptr) *counters = search.counters();
  } catch (const std::bad_alloc&) {
    return false;  // the state is unusable; the caller rejects the run
  }
  return true;
}

}  // namespace binpack
