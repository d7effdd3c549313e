// The exact placement search. It yields the placement a depth-first search finds that takes
// positions in order and tries bins in index order with no pruning, but cuts every subtree that
// provably holds no complete placement. A node is looked at by the refuters when the search
// enters it, and again, by the costly ones, each time its subtree has taken twice as long.
//
// solver/README.md maps the parts it uses. pack_items.{h,cpp} drives this class in attempts.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/base/knobs.h"
#include "solver/base/packing_state.h"
#include "solver/base/run_budget.h"
#include "solver/base/search_counters.h"
#include "solver/base/stop_poll.h"
#include "solver/bounds/refuter.h"
#include "solver/node/failure_memo.h"
#include "solver/node/item_facts.h"
#include "solver/node/live_rooms.h"
#include "solver/node/usable_rooms.h"
#include "solver/search/search_frame.h"

namespace binpack {

// What a long search asks, now and then, whether to stop: the owner's chance to settle the
// question another way while the search runs, without restarting it when that fails.
class SearchInterrupt {
 public:
  virtual ~SearchInterrupt() = default;
  // The tick of the search's poll at which to ask next (StopPoll::ticks()).
  virtual std::uint64_t next_look() = 0;
  // True: stop the search now. Must not change the state the search works on.
  virtual bool stop() = 0;
};

class PlacementSearch {
 public:
  explicit PlacementSearch(const SearchPatience& patience = SearchPatience{})
      : PlacementSearch(patience, nullptr) {}
  // A search that ticks `poll` (when not null) as it goes; see stop_poll.h. Any function below
  // may then throw SearchStopped, after which only the counters are meaningful.
  PlacementSearch(const SearchPatience& patience, StopPoll* poll)
      : refuters_(memo_, patience),
        long_node_wait_(patience.long_node_wait),
        poll_(poll != nullptr ? poll : &never_stop_) {
    refuters_.watch(*poll_);
    usable_.watch(poll_);
  }
  ~PlacementSearch() { poll_->watch(nullptr); }
  PlacementSearch(const PlacementSearch&) = delete;
  PlacementSearch& operator=(const PlacementSearch&) = delete;

  // Pre: state.bin_room holds the capacities. Prepares a run; this and the functions below may
  // throw std::bad_alloc.
  void start(const PackingState& state);

  // Pre: positions 0..position-1 hold the lexicographically smallest placement of that prefix,
  // and position < end. Places the items at `position` on, in turn, each into the lowest-numbered
  // bin with room for it, which keeps the placement lexicographically smallest, until one fits
  // no bin or `end` is reached. Returns the first position not placed (`end` when all were);
  // the item there is left unplaced.
  std::int32_t place_first_fit_run(PackingState& state, std::int32_t position, std::int32_t end);

  // Pre: positions 0..count-2 hold the lexicographically smallest placement of that prefix, and
  // the item at count-1 fits in no bin on top of it.
  // Post, true: positions 0..count-1 hold the lexicographically smallest placement of that
  // prefix, the one the exhaustive search finds. False: no placement of the prefix exists, and
  // the placement of positions 0..count-2 and the rooms are as before.
  bool place_prefix(PackingState& state, std::int32_t count);

  // What a try at placing a longer prefix at once came to.
  enum class Completion {
    placed,      // positions 0..count-1 hold the lexicographically smallest placement of the prefix
    infeasible,  // no placement of the prefix exists
    unknown,     // the search ran out of nodes
  };
  // Pre: positions 0..placed-1 hold the lexicographically smallest placement of that prefix, and
  // placed < count <= state.item_count.
  // Post: placed as above; otherwise the placement of positions 0..placed-1 and the rooms are as
  // before, and nothing learnt about the longer prefix is kept. Searches at most `node_limit`
  // nodes. Where the longer prefix is tight, its bounds are far stronger than a shorter one's,
  // whose subtrees hold slack that the later items would have filled.
  Completion place_longer(PackingState& state, std::int32_t placed, std::int32_t count,
                          std::uint64_t node_limit);
  // place_prefix, asking `interrupt` whether to stop each time the poll's ticks reach its
  // next_look(). Post: as place_prefix, or unknown when the interrupt stopped it, with the
  // placement of positions 0..count-2 and the rooms as before. What the search learnt is kept:
  // it holds for this prefix and every longer one.
  Completion place_next(PackingState& state, std::int32_t count, SearchInterrupt& interrupt);

  // Forgets what depends on the items at `position` and later; called after they change.
  void items_changed_from(const PackingState& state, std::int32_t position);

  const LiveRooms& rooms() const { return rooms_; }
  const SearchCounters& counters() const { return counters_; }
  SearchCounters& counters() { return counters_; }
  StopPoll& poll() { return *poll_; }
  const StopPoll& poll() const { return *poll_; }

 private:
  Completion search(PackingState& state, std::int32_t count, std::int32_t start,
                    std::uint64_t node_limit);
  void place(PackingState& state, std::int32_t position, std::int32_t bin);
  void unplace(const PackingState& state, std::int32_t position);
  void enter(std::int32_t depth);
  void resume(const PackingState& state, std::int32_t depth);
  bool node_fails(const PackingState& state, std::int32_t depth);
  bool long_node_fails(const PackingState& state, std::int32_t depth);
  void remember_failure(const PackingState& state, std::int32_t depth);
  std::int32_t next_bin(const PackingState& state, std::int32_t depth, std::int32_t after);
  std::size_t sums_allowance() const;
  bool rooms_consistent(const PackingState& state, std::int32_t placed) const;

  // Per run: fixed once start() has run, apart from the rooms, which follow every placement, and
  // the memo and counters, which follow the search.
  LiveRooms rooms_;               // the rooms left; equal to the capacities minus the placed sizes
  UsableRooms usable_;            // builds the rooms of a node that matter, sized for the bin count
  FailureMemo memo_;              // failed nodes of the current attempt; cleared when items change
  RefuterList refuters_;          // the bounds, cheapest first
  std::uint64_t long_node_wait_;  // nodes a subtree takes before its root is looked at again
  RunBudget budget_;              // what the memo and the reachable totals may take
  std::int32_t size_unit_ = 1;    // the greatest common divisor of all sizes
  SearchCounters counters_;       // what the search did
  NeverStop never_stop_;          // the poll of a search given none
  StopPoll* poll_;                // ticked at every node; never null

  // The last item first fit placed, while no search or drop has come between.
  struct GreedyRun {
    std::int32_t position = -2;  // -2: none, so that no position follows it
    std::int32_t bin = 0;        // where it went
    std::int32_t below = 0;      // no bin below `bin` has more room than this
  };
  GreedyRun greedy_;

  // Per exact search (place_prefix): rebuilt for each prefix.
  ItemFacts items_;                        // facts about the items below each depth
  std::vector<SearchFrame> frames_;        // frames_[d]: the node at depth d, for d < count
  std::vector<std::int32_t> tried_worth_;  // worths of rooms that failed, per open node
  std::uint64_t nodes_before_ = 0;         // counters_.nodes when this exact search began
  SearchInterrupt* interrupt_ = nullptr;   // asked by the running search, if any (place_next)
};

}  // namespace binpack
