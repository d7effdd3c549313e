// Refuters: small units that each try to prove that a node of the search has no completion.
// One convention for all: refutes() returning true means "proved: no placement of the remaining
// items into the rooms left exists". A refuter that cannot tell returns false; it never guesses,
// since a wrong true would change the answer.
//
// The list runs them cheapest first, each only at the stages it declares, and counts what each
// closes. A new bound is a new file with a class derived from NodeRefuter, a factory declared
// below and one line in RefuterList's constructor; the search loop does not change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "solver/base/knobs.h"
#include "solver/base/packing_state.h"
#include "solver/base/search_counters.h"
#include "solver/base/stop_poll.h"
#include "solver/lp/pattern_weights.h"
#include "solver/node/failure_memo.h"
#include "solver/node/search_node.h"

namespace binpack {

// Where a refuter may run.
enum Stage : unsigned {
  PREFIX_PROBE = 1,  // once per exact search: the whole prefix against the empty bins
  EVERY_NODE = 2,    // every node the search enters
  LONG_NODE = 4,     // a node whose subtree has taken many nodes, when the search backs into it
};

class NodeRefuter {
 public:
  virtual ~NodeRefuter() = default;
  // The counter of the node last refuted: the refuter's own, or, for one that holds proofs of
  // several kinds, that of the proof which closed it.
  virtual Refuter id() const = 0;
  // The stages (bits of Stage) at which this refuter may run.
  virtual unsigned stages() const = 0;
  // Whether a proof is costly enough that the failure memo should learn the node.
  virtual bool worth_remembering() const { return false; }
  // Once, before any run: a refuter whose proofs can take long ticks `poll` as they go.
  virtual void watch(StopPoll& /*poll*/) {}
  // Once per run, before any search: size scratch from the counts of the instance.
  virtual void start_run(const PackingState&) {}
  // Once per attempt, when the active items have changed: those at `changed_from` and later.
  virtual void start_attempt(const PackingState&, std::int32_t /*changed_from*/) {}
  // True: proved that `node` has no completion.
  virtual bool refutes(SearchNode& node) = 0;
};

std::unique_ptr<NodeRefuter> make_largest_and_total_refuter();
std::unique_ptr<NodeRefuter> make_reachable_fill_refuter();
std::unique_ptr<NodeRefuter> make_scarce_rooms_refuter();
std::unique_ptr<NodeRefuter> make_failure_memo_refuter(FailureMemo& memo);
std::unique_ptr<NodeRefuter> make_size_thresholds_refuter();
std::unique_ptr<NodeRefuter> make_single_item_rooms_refuter();
std::unique_ptr<NodeRefuter> make_dual_feasible_refuter(const SearchPatience& patience);
std::unique_ptr<NodeRefuter> make_completion_oracle_refuter(const SearchPatience& patience);
std::unique_ptr<NodeRefuter> make_long_completion_refuter(const SearchPatience& patience);
std::unique_ptr<NodeRefuter> make_pattern_lp_refuter(PatternWeights& weights,
                                                     const SearchPatience& patience);
std::unique_ptr<NodeRefuter> make_reduced_cost_refuter(PatternWeights& weights);
std::unique_ptr<NodeRefuter> make_exact_fill_refuter();

class RefuterList {
 public:
  // The standard list, cheapest first; the memo refuter looks nodes up in `memo`, and the
  // pattern LP waits, and the completion test works, as `patience` says.
  RefuterList(FailureMemo& memo, const SearchPatience& patience);

  void watch(StopPoll& poll);
  void start_run(const PackingState& state);
  void start_attempt(const PackingState& state, std::int32_t changed_from);
  // Runs, in order, the refuters that may run at `stage` until one proves `node` has no
  // completion; counts it and returns it, or returns null.
  const NodeRefuter* refute(Stage stage, SearchNode& node, SearchCounters& counters);

 private:
  PatternWeights weights_;  // the current prefix's LP weights, shared by two refuters
  std::vector<std::unique_ptr<NodeRefuter>> refuters_;
};

}  // namespace binpack
