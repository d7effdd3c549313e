// The pattern LP (see pattern_lp.h), in two places.
//   - The whole prefix against the empty bins: it proves the barely infeasible prefixes that
//     counting and dual feasible functions leave open, and its weights drive the reduced-cost
//     refuter. It runs once per exact search, once the search has entered eight nodes per item
//     of the prefix (at most a few hundred, and more on many rows, whose pivots cost more), so
//     that the many short searches never pay for it.
//     A proof then closes every node of the search: none can be completed if the prefix cannot
//     be placed at all. After one runs out of pivots with neither verdict, a growing number of
//     the next searches go without.
//   - A long node, one whose subtree has taken many nodes: the LP of its own rooms and items,
//     whose proof closes the rest of that subtree, and whose weights, when it proves nothing,
//     suit the subtree where the search goes on better than the prefix's. Before the LP, the
//     weights of the last long node's proof are tried: the next long node is mostly a neighbour
//     that the same weights prove, at the cost of one pricing round instead of tens. So are the
//     nodes that the cheaper refuters leave open, as they are entered (up to a limit on their
//     items, which the patience sets), and where a small table answers that check, the weights
//     of the three proofs before it too. As a search backs up through a long prefix, each node
//     it backs into is mostly closed so at once, where its subtree would otherwise take the wait
//     of a long node first, and on very many bins far behind the end of the prefix each such
//     level would cost a hundred nodes and more. At a long node's first look, the weights of the
//     few proofs before it are tried as well, the latest used first: the search comes back to the
//     subtrees they closed, as it backs up through them and tries the next bins above.
//     A long node whose LP ran out of pivots with neither verdict gets its LP again at its next
//     look, with twice the pivots: the look comes once its subtree has taken as many nodes again,
//     so the LP's share of the search stays what it was, and a subtree that keeps growing is the
//     one where a proof saves the most. Its proofs count as pattern_lp_again.
// The last proof's weights are checked one level down, over every bin the node's first item could
// take: a node closes there when each of its children would. (The weights of an LP that has just
// failed at a long node are not tried so: they close next to nothing there; bench/history.md.)
// Before those weights, such a node's classes are counted (size_counts.h): items of a size and
// more against the rooms that take them, the proofs whose weights are 0 and 1. Where bins each
// hold one large item already, many of the nodes the last proof would close are closed so, for a
// pass over the classes that its check has grouped anyway instead of a knapsack per room class;
// the node is counted as closed by size_counts.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "solver/base/knobs.h"
#include "solver/base/run_budget.h"
#include "solver/bounds/backoff.h"
#include "solver/bounds/lp_question.h"
#include "solver/bounds/refuter.h"
#include "solver/bounds/size_counts.h"
#include "solver/lp/pattern_lp.h"
#include "solver/lp/pattern_weights.h"

namespace binpack {

namespace {

class PatternLpRefuter final : public NodeRefuter {
 public:
  PatternLpRefuter(PatternWeights& weights, const SearchPatience& patience)
      : weights_(weights), patience_(patience) {}
  Refuter id() const override { return proof_; }
  unsigned stages() const override { return PREFIX_PROBE | EVERY_NODE | LONG_NODE; }

  void watch(StopPoll& poll) override { lp_.watch(&poll); }

  void start_run(const PackingState& state) override {
    table_bytes_ =
        RunBudget::for_counts(state.bin_count, static_cast<std::int64_t>(state.item_size.size()))
            .weights_bytes;
    group_rooms(state.bin_room.data(), state.bin_count, 1, capacities_, scratch_);
    retry_pivots_.assign(state.item_size.size() + 1, 0);
    prefix_lps_.reset();
    many_items_.reset();
  }

  void start_attempt(const PackingState&, std::int32_t) override {
    weights_.clear();
    solved_ = true;
    infeasible_ = false;
  }

  // At the probe: notes the prefix. At a node: once the search has spent enough nodes on the
  // prefix, solves its LP once; a proof then closes every node of the prefix, and otherwise the
  // weights go to the reduced-cost refuter. A node that nothing cheaper closed gets the weights
  // of the proof that last closed a long node, before its subtree grows long, and where that
  // check is cheap, those of the few proofs before it.
  bool refutes(SearchNode& node) override {
    proof_ = Refuter::pattern_lp;
    if (node.long_node()) return solve_node(node);
    if (node.whole_prefix()) {
      weights_.clear();
      prefix_ = node.sizes();
      prefix_count_ = node.items_left();
      prefix_grouped_ = false;
      sorted_from_ = -1;
      solved_ = false;
      infeasible_ = false;
      return false;
    }
    if (!solved_ && node.effort() >= plain_wait() && node.effort() >= rows_wait()) {
      solved_ = true;
      infeasible_ = solve();
    }
    if (infeasible_) return true;
    if (recent_proofs_.empty() || node.items_left() > patience_.node_proof_items_most) return false;
    if (node.items_left() <= patience_.node_proof_items_plain) return node_proved(node);
    // A node with many items left: once a few tries in a row there have proved nothing, the
    // next ones wait.
    if (many_items_.skip()) return false;
    if (node_proved(node)) {
      many_items_.succeeded();
      return true;
    }
    many_items_.failed();
    return false;
  }

 private:
  struct SizeWeight {
    std::int64_t size;
    std::int64_t weight;
  };
  // The weights of a long node's proof, largest size first, and what the rooms' searches found
  // under them at the nodes where they were tried. A memo keeps the answers of one set of
  // weights only: with one memo for every proof, each try at a long node's first look, of many
  // proofs in turn, would start it afresh, and the next node would search again what the last
  // one had found under the same weights.
  struct RecentProof {
    std::vector<SizeWeight> weights;
    HeldMemo held;
  };

  // Whether counting the node's sizes proves it, or the last proof's weights, or, where a small
  // table answered that check, those of the few proofs before it.
  bool node_proved(SearchNode& node) {
    if (!group_node(node)) return true;
    if (size_counts_refute(sizes_, rooms_)) {
      proof_ = Refuter::size_counts;
      return true;
    }
    if (proof_proves(recent_proofs_.front(), node)) return true;
    const std::int64_t work = lp_.last_check_table_work();
    if (work < 0 || work > knobs::CHEAP_CHECK_WORK) return false;
    const std::size_t tries = std::min(patience_.node_proofs, recent_proofs_.size());
    return first_proof_proving(node, 1, tries) < tries;
  }

  // Nodes the search enters before the LP of its prefix runs. A short prefix waits less, but
  // still some nodes per item: its knapsack tables follow the rooms, not the items, and on a few
  // dozen items they cost more than a short search.
  std::uint64_t plain_wait() const {
    return std::min(patience_.lp_wait_most,
                    patience_.lp_wait_per_item * static_cast<std::uint64_t>(prefix_count_));
  }

  // An LP of many rows waits longer, with the square of its rows, as the cost of its pivots
  // grows. Its rows are counted once the plain wait is over, which most searches never reach.
  std::uint64_t rows_wait() {
    if (prefix_count_ == 0) return 0;
    group_prefix();
    const std::uint64_t rows = prefix_sizes_.size() + prefix_rooms_.size();
    return std::min(
        patience_.lp_wait_most * rows * rows / (knobs::LP_ROWS_PLAIN * knobs::LP_ROWS_PLAIN),
        patience_.lp_wait_per_item * static_cast<std::uint64_t>(prefix_count_));
  }

  // Groups the prefix's sizes, and the bins' capacities that take its smallest item, once per
  // prefix: the wait counts their rows, and the LP that follows it reads them.
  // Pre: the prefix has items.
  void group_prefix() {
    if (prefix_grouped_) return;
    prefix_grouped_ = true;
    group_sizes(prefix_, prefix_count_, prefix_sizes_, scratch_);
    prefix_rooms_.clear();
    for (const RoomSupply& room : capacities_) {
      if (room.room < prefix_sizes_.back().size) break;
      prefix_rooms_.push_back(room);
    }
  }

  // The LP of `sizes` against `rooms`, with `pivots`, or where 0, pivots for at most
  // `counted_rows_most` of its rows. When it proves nothing, its weights go to the reduced-cost
  // refuter, with rows of worths for the depths from `depth` on: the search goes on below it.
  bool lp_refutes(const std::vector<SizeDemand>& sizes, const std::vector<RoomSupply>& rooms,
                  std::int32_t depth, PatternLp::Goal goal,
                  std::uint64_t counted_rows_most = UINT64_MAX, std::int64_t pivots = 0) {
    ran_out_ = false;
    if (rooms.empty()) return true;
    if (sizes.size() + rooms.size() > patience_.lp_rows_most) return false;
    const auto rows = static_cast<std::int64_t>(
        std::min<std::uint64_t>(sizes.size() + rooms.size(), counted_rows_most));
    if (pivots == 0) pivots = knobs::LP_PIVOTS_BASE + knobs::LP_PIVOTS_PER_ROW * rows;
    last_pivots_ = pivots;
    const bool proved = lp_.refutes(sizes, rooms, pivots, goal);
    ran_out_ = lp_.ran_out();
    if (proved) return true;
    weights_.set(sizes, lp_.weights(), prefix_, prefix_count_, depth, capacities_.front().room,
                 table_bytes_);
    return false;
  }

  // The LP of the rooms of a node whose subtree has taken long: the rooms as they stand, cut to
  // what the items left can fill where the node knows that. Its weights suit the subtree, where
  // the search goes on, better than the prefix's.
  bool solve_node(SearchNode& node) {
    std::int64_t& retry = retry_pivots_[static_cast<std::size_t>(node.depth())];
    if (node.first_long_look()) retry = 0;  // a new node at this depth
    if (infeasible_) return true;
    if (node.items_left() == 0) return false;
    if (!group_node(node)) return true;
    if (!recent_proofs_.empty() && proof_proves(recent_proofs_.front(), node)) return true;
    // The node's LP gave its answer at the first look and would give it again, unless it ran out
    // of pivots; only the last proof may have changed since. The older proofs are tried at the
    // first look only: at later looks too they close next to nothing more (bench/history.md).
    if (!node.first_long_look()) {
      if (retry == 0 || !lp_proves_node(node, retry)) return false;
      proof_ = Refuter::pattern_lp_again;
      return true;
    }
    const std::size_t k = first_proof_proving(node, 1, recent_proofs_.size());
    if (k < recent_proofs_.size()) {
      const auto proof = recent_proofs_.begin() + static_cast<std::ptrdiff_t>(k);
      std::rotate(recent_proofs_.begin(), proof, proof + 1);  // the latest used comes first
      return true;
    }
    return lp_proves_node(node, patience_.long_lp_pivots);
  }

  // The LP of the node's classes in sizes_ and rooms_, with `pivots` (0: the allowance for its
  // rows), to the optimum: its weights suit the subtree where the search goes on, far better than
  // those of the first solution with t <= 1. A proof is kept; an LP that runs out of pivots
  // leaves twice as many for the node's next look.
  bool lp_proves_node(const SearchNode& node, std::int64_t pivots) {
    std::int64_t& retry = retry_pivots_[static_cast<std::size_t>(node.depth())];
    retry = 0;
    if (!lp_refutes(sizes_, rooms_, node.depth(), PatternLp::Goal::optimum, UINT64_MAX, pivots)) {
      if (ran_out_) retry = 2 * last_pivots_;
      return false;
    }
    keep_proof();
    return true;
  }

  // Groups the node's sizes and rooms into sizes_ and rooms_; false when no room can take an item.
  // Pre: the node has items left.
  bool group_node(SearchNode& node) {
    assert(node.items_left() > 0);
    if (sorted_suffix(node)) {
      group_sorted_sizes(node.sizes(), node.items_left(), sizes_);
    } else {
      group_sizes(node.sizes(), node.items_left(), sizes_, scratch_);
    }
    const NodeRooms& usable = node.usable();
    if (usable.complete) {
      group_rooms(usable.room, usable.count, sizes_.back().size, rooms_, scratch_);
    } else {
      group_rooms(node.rooms().room, node.rooms().bin_count, sizes_.back().size, rooms_, scratch_);
    }
    return !rooms_.empty();
  }

  // Whether the node's items are the prefix's from its depth on, and in non-increasing order
  // there: then grouping them follows their classes, not their number. The prefix is in search
  // order, largest first except where drops have moved items, so its sorted tail is found once
  // per prefix, from the end.
  bool sorted_suffix(const SearchNode& node) {
    if (prefix_ == nullptr || node.sizes() != prefix_ + node.depth() ||
        node.items_left() != prefix_count_ - node.depth()) {
      return false;
    }
    if (sorted_from_ < 0) {
      sorted_from_ = prefix_count_ > 0 ? prefix_count_ - 1 : 0;
      while (sorted_from_ > 0 && prefix_[sorted_from_ - 1] >= prefix_[sorted_from_]) --sorted_from_;
    }
    return node.depth() >= sorted_from_;
  }

  // Keeps the weights of the LP's proof, by size, first among the recent proofs; the oldest
  // makes way, and its storage is reused.
  // Pre: the LP has just proved the node whose classes are in sizes_.
  void keep_proof() {
    if (recent_proofs_.size() < knobs::RECENT_PROOFS) recent_proofs_.emplace_back();
    std::rotate(recent_proofs_.begin(), recent_proofs_.end() - 1, recent_proofs_.end());
    RecentProof& proof = recent_proofs_.front();
    proof.weights.clear();
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
      proof.weights.push_back({sizes_[i].size, lp_.weights()[i]});
    }
    proof.held.clear();
  }

  // The first of the recent proofs from `from` up to `to` whose weights prove the node, or `to`.
  std::size_t first_proof_proving(const SearchNode& node, std::size_t from, std::size_t to) {
    while (from < to && !proof_proves(recent_proofs_[from], node)) ++from;
    return from;
  }

  // Whether the weights of `proof`, a long node's, prove this node too, wherever its first item
  // goes; sizes they do not name weigh nothing.
  bool proof_proves(RecentProof& proof, const SearchNode& node) {
    mapped_.assign(sizes_.size(), 0);
    auto known = proof.weights.begin();
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
      while (known != proof.weights.end() && known->size > sizes_[i].size) ++known;
      if (known != proof.weights.end() && known->size == sizes_[i].size) {
        mapped_[i] = known->weight;
      }
    }
    // One level down, over every bin the node's first item could take.
    std::size_t first = 0;
    while (first < sizes_.size() && sizes_[first].size != node.first_size()) ++first;
    assert(first < sizes_.size());
    return lp_.proves_every_placement(sizes_, rooms_, mapped_, first, proof.held);
  }

  // The LP of the whole prefix against the bins' capacities, whose classes were made once per
  // run; those too small for every item are left out.
  bool solve() {
    if (prefix_count_ == 0) return false;
    // A prefix's LP that runs out of pivots with neither verdict mostly does so again on the next
    // prefixes, which differ from it by an item or two: on hundreds of distinct sizes it costs
    // most of the run and settles nothing. After each such LP the next 1, 2, 4, ... prefixes go
    // without, until one gives a verdict again.
    if (prefix_lps_.skip()) return false;
    group_prefix();
    // Only until the items fit the relaxation, if they do: no weights can prove anything then,
    // the pivots to the optimum are saved, and the weights at hand serve the search as well.
    // Its pivots grow with its rows only up to LP_ROWS_PLAIN: beyond, each costs the square of
    // the rows, and such an LP mostly runs out without a verdict however many it is given.
    const bool proved = lp_refutes(prefix_sizes_, prefix_rooms_, 0, PatternLp::Goal::proof_only,
                                   knobs::LP_ROWS_PLAIN);
    if (ran_out_) {
      prefix_lps_.failed();
    } else {
      prefix_lps_.succeeded();
    }
    return proved;
  }

  PatternWeights& weights_;
  SearchPatience patience_;
  Refuter proof_ = Refuter::pattern_lp;  // the kind of proof that closed the last node refuted
  std::size_t table_bytes_ = 0;  // what the worth rows may take, from the run's budget
  PatternLp lp_;
  std::vector<std::int32_t> scratch_;
  std::vector<SizeDemand> sizes_;
  std::vector<RoomSupply> capacities_;  // per run: the bins' capacities, grouped, largest first
  std::vector<RoomSupply> rooms_;
  // Over the run: long nodes' proofs, the one that last proved a node first; at most
  // knobs::RECENT_PROOFS.
  std::vector<RecentProof> recent_proofs_;
  std::vector<std::int64_t> mapped_;      // scratch: a proof's weights on the sizes of a node
  const std::int32_t* prefix_ = nullptr;  // the sizes of the prefix, in search order
  std::int32_t prefix_count_ = 0;
  std::int32_t sorted_from_ = -1;  // the prefix from here on is non-increasing; -1: not yet found
  bool prefix_grouped_ = false;  // prefix_sizes_ and prefix_rooms_ hold the prefix's classes
  std::vector<SizeDemand> prefix_sizes_;  // per prefix: its sizes, grouped
  std::vector<RoomSupply> prefix_rooms_;  // and the capacities that take its smallest item
  bool solved_ = false;                   // the prefix's LP has run
  bool infeasible_ = false;               // and proved the prefix cannot be placed
  bool ran_out_ = false;                  // the last LP ran out of pivots with neither verdict
  std::int64_t last_pivots_ = 0;          // the pivots the last LP was allowed
  // Per depth: the pivots for the next LP of the long node there, whose last LP ran out of them
  // with neither verdict; 0 where the node's LP gave its answer, or proofs closed it.
  std::vector<std::int64_t> retry_pivots_;
  // Over the run: the prefix LPs, which go without after they run out of pivots, and the tries
  // of the last proof at nodes with many items left.
  Backoff prefix_lps_{0};
  Backoff many_items_{knobs::MANY_ITEMS_GRACE};
};

}  // namespace

std::unique_ptr<NodeRefuter> make_pattern_lp_refuter(PatternWeights& weights,
                                                     const SearchPatience& patience) {
  return std::make_unique<PatternLpRefuter>(weights, patience);
}

}  // namespace binpack
