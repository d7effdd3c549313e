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
//     of a long node first: on 100,000 bins, 250-1,550 positions behind the end of the prefix,
//     each such level had cost a hundred nodes and more. At a long node's first
//     look, the weights of the few proofs before it are tried as well, the latest used first:
//     the search comes back to the subtrees they closed, as it backs up through them and tries
//     the next bins above.
// The last proof's weights are checked one level down, over every bin the node's first item could
// take: a node closes there when each of its children would. (The weights of an LP that has just
// failed at a long node closed nothing that way on the published sets.)
#include <algorithm>
#include <cassert>
#include <functional>
#include <span>
#include <vector>

#include "solver/pattern_lp.h"
#include "solver/pattern_weights.h"
#include "solver/refuter.h"
#include "solver/run_budget.h"

namespace binpack {

namespace {

// Pivots one question may take: a base, plus a multiple of its rows.
constexpr std::int64_t PIVOTS_BASE = 200;
constexpr std::int64_t PIVOTS_PER_ROW = 20;
// Rows up to which the LP of a prefix waits no longer than the patience says. Beyond, the wait
// grows with the square of the rows: on disks counted in bytes, with 370-400 distinct sizes, the
// prefix's LP had run out of pivots after some 8,000, each costing eight to ten times one of
// 128 rows, on searches that backed up through their prefix in a few thousand nodes anyway.
constexpr std::uint64_t LP_ROWS_PLAIN = 128;
// Nodes with more items left than the patience's plain limit (256) try the last proof's weights
// with a grace: a failed try there can cost as much as a few nodes. On disks counted in bytes, 500
// files, where the tries never prove anything, the same nodes took up to 6.5% more instructions.
// So once MANY_ITEMS_GRACE tries in a row have failed, each further failure makes the next ones
// wait twice as long. A grace of a few tries keeps them going where they often prove: on 5,000
// items into 100 bins within 0.1% of their total, half of some 22,000 tries proved their node;
// never waiting took 35,940 nodes, waiting after every failure 67,088, and the grace 45,232.
constexpr std::uint64_t MANY_ITEMS_GRACE = 4;
// Nodes that try the last proof try the weights of more than it (as many as the patience
// says) only where the check of the first was answered by a table of at most this much work: on
// Falkenauer's u250_12 `short` four proofs close the tight subtrees before they grow long, in
// 161,148 nodes instead of 480,740. Checks that search the rooms, or read a larger table, cost
// more than the nodes they save: on `lp_gap_large` seed 4 twice the time, and on 100 bins of
// different capacities, with tables of some 77,000 steps on average, 1.16 times the time at
// twice this limit.
constexpr std::int64_t CHEAP_CHECK_WORK = std::int64_t{1} << 14;
// Proofs of long nodes whose weights are kept. Where one of them proves a long node, its LP is
// not needed: a failed try costs at most a pricing round, and often only the knapsacks' bounds,
// where on 100 bins of different capacities an LP takes some 185 pivots. Beyond 16, the tries
// that fail cost more than the LPs they save, on disks counted in bytes.
constexpr std::size_t RECENT_PROOFS = 16;

// Where a costly try mostly fails again once it has failed: after `grace` failures in a row, each
// further failure makes the next 1, 2, 4, ... chances go without it, until a try succeeds.
class Backoff {
 public:
  explicit Backoff(std::uint64_t grace) : grace_(grace) {}
  void reset() { *this = Backoff(grace_); }
  // Whether this chance goes without the try; call once per chance.
  bool skip() {
    if (to_skip_ == 0) return false;
    --to_skip_;
    return true;
  }
  void succeeded() { failures_ = 0; }
  void failed() {
    if (++failures_ > grace_)
      to_skip_ = std::uint64_t{1} << std::min<std::uint64_t>(62, failures_ - grace_ - 1);
  }

 private:
  std::uint64_t grace_;
  std::uint64_t to_skip_ = 0;   // chances still to go without
  std::uint64_t failures_ = 0;  // tries in a row that failed
};

class PatternLpRefuter final : public NodeRefuter {
 public:
  PatternLpRefuter(PatternWeights& weights, const SearchPatience& patience)
      : weights_(weights), patience_(patience) {}
  Refuter id() const override { return Refuter::pattern_lp; }
  unsigned stages() const override { return PREFIX_PROBE | EVERY_NODE | LONG_NODE; }

  void watch(StopPoll& poll) override { lp_.watch(&poll); }

  void start_run(const PackingState& state) override {
    table_bytes_ =
        RunBudget::for_counts(state.bin_count, static_cast<std::int64_t>(state.item_size.size()))
            .weights_bytes;
    group_rooms(state.bin_room.data(), state.bin_count, 1, capacities_);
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
    if (node.long_node()) return solve_node(node);
    if (node.whole_prefix()) {
      weights_.clear();
      prefix_ = node.sizes();
      prefix_count_ = node.items_left();
      prefix_grouped_ = false;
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
  // under them at the nodes where they were tried. With one memo for every proof, each try at
  // a long node's first look, of as many as 16 proofs in turn, started the memo afresh, and the
  // next node searched again what the last one had found under the same weights: on
  // `lp_gap_large` seed 4 a fifth more searches of rooms (388,034 against 321,006).
  struct RecentProof {
    std::vector<SizeWeight> weights;
    HeldMemo held;
  };

  // Whether the last proof's weights prove the node, or, where a small table answered that
  // check, those of the few proofs before it.
  bool node_proved(SearchNode& node) {
    if (!group_node(node)) return true;
    if (proof_proves(recent_proofs_.front(), node)) return true;
    const std::int64_t work = lp_.last_check_table_work();
    if (work < 0 || work > CHEAP_CHECK_WORK) return false;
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
    return std::min(patience_.lp_wait_most * rows * rows / (LP_ROWS_PLAIN * LP_ROWS_PLAIN),
                    patience_.lp_wait_per_item * static_cast<std::uint64_t>(prefix_count_));
  }

  // Groups the prefix's sizes, and the bins' capacities that take its smallest item, once per
  // prefix: the wait counts their rows, and the LP that follows it reads them.
  // Pre: the prefix has items.
  void group_prefix() {
    if (prefix_grouped_) return;
    prefix_grouped_ = true;
    group_sizes(prefix_, prefix_count_, prefix_sizes_);
    prefix_rooms_.clear();
    for (const RoomSupply& room : capacities_) {
      if (room.room < prefix_sizes_.back().size) break;
      prefix_rooms_.push_back(room);
    }
  }

  // Groups `count` sizes into classes with their demands, largest first.
  void group_sizes(const std::int32_t* size, std::int32_t count, std::vector<SizeDemand>& classes) {
    // The items of a node are in search order, largest first, unless drops have moved some.
    const std::int32_t* sorted = size;
    if (!std::is_sorted(size, size + count, std::greater<>())) {
      scratch_.assign(size, size + count);
      std::sort(scratch_.begin(), scratch_.end(), std::greater<>());
      sorted = scratch_.data();
    }
    classes.clear();
    for (const std::int32_t size : std::span(sorted, static_cast<std::size_t>(count))) {
      if (classes.empty() || classes.back().size != size) classes.push_back({size, 0});
      ++classes.back().demand;
    }
  }

  // Groups `count` rooms into classes of equal rooms, largest first, leaving out those below
  // `smallest`.
  void group_rooms(const std::int32_t* room, std::int32_t count, std::int32_t smallest,
                   std::vector<RoomSupply>& classes) {
    // Most bins of a node deep in the search are full: leave them out before sorting.
    scratch_.clear();
    for (const std::int32_t r : std::span(room, static_cast<std::size_t>(count))) {
      if (r >= smallest) scratch_.push_back(r);
    }
    std::sort(scratch_.begin(), scratch_.end(), std::greater<>());
    classes.clear();
    for (const std::int32_t r : scratch_) {
      if (classes.empty() || classes.back().room != r) classes.push_back({r, 0});
      ++classes.back().count;
    }
  }

  // The LP of `sizes` against `rooms`. When it proves nothing, its weights go to the reduced-cost
  // refuter, with rows of worths for the depths from `depth` on: the search goes on below it.
  bool lp_refutes(const std::vector<SizeDemand>& sizes, const std::vector<RoomSupply>& rooms,
                  std::int32_t depth, PatternLp::Goal goal) {
    ran_out_ = false;
    if (rooms.empty()) return true;
    if (sizes.size() + rooms.size() > patience_.lp_rows_most) return false;
    const auto rows = static_cast<std::int64_t>(sizes.size() + rooms.size());
    const bool proved = lp_.refutes(sizes, rooms, PIVOTS_BASE + PIVOTS_PER_ROW * rows, goal);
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
    if (infeasible_) return true;
    if (node.items_left() == 0) return false;
    if (!group_node(node)) return true;
    if (!recent_proofs_.empty() && proof_proves(recent_proofs_.front(), node)) return true;
    // The node's LP gave its answer at the first look and would give it again; only the last
    // proof may have changed since. (Trying the older proofs at later looks too changed not one
    // node on the published sets or the generated families.)
    if (!node.first_long_look()) return false;
    const std::size_t k = first_proof_proving(node, 1, recent_proofs_.size());
    if (k < recent_proofs_.size()) {
      const auto proof = recent_proofs_.begin() + static_cast<std::ptrdiff_t>(k);
      std::rotate(recent_proofs_.begin(), proof, proof + 1);  // the latest used comes first
      return true;
    }
    // To the optimum: its weights suit the subtree (stopping once the items fit the relaxation,
    // as the prefix's LP does, made Falkenauer u1000_02 `short` 1.7 times slower).
    if (!lp_refutes(sizes_, rooms_, node.depth(), PatternLp::Goal::optimum)) return false;
    keep_proof();
    return true;
  }

  // Groups the node's sizes and rooms into sizes_ and rooms_; false when no room can take an item.
  // Pre: the node has items left.
  bool group_node(SearchNode& node) {
    assert(node.items_left() > 0);
    group_sizes(node.sizes(), node.items_left(), sizes_);
    const NodeRooms& usable = node.usable();
    if (usable.complete) {
      group_rooms(usable.room, usable.count, sizes_.back().size, rooms_);
    } else {
      group_rooms(node.rooms().room, node.rooms().bin_count, sizes_.back().size, rooms_);
    }
    return !rooms_.empty();
  }

  // Keeps the weights of the LP's proof, by size, first among the recent proofs; the oldest
  // makes way, and its storage is reused.
  // Pre: the LP has just proved the node whose classes are in sizes_.
  void keep_proof() {
    if (recent_proofs_.size() < RECENT_PROOFS) recent_proofs_.emplace_back();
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
    // Only until the items fit the relaxation, if they do: over the published sets and the
    // triplets that took 13% less CPU, and the weights at hand serve the search as well.
    const bool proved = lp_refutes(prefix_sizes_, prefix_rooms_, 0, PatternLp::Goal::proof_only);
    if (ran_out_) {
      prefix_lps_.failed();
    } else {
      prefix_lps_.succeeded();
    }
    return proved;
  }

  PatternWeights& weights_;
  SearchPatience patience_;
  std::size_t table_bytes_ = 0;  // what the worth rows may take, from the run's budget
  PatternLp lp_;
  std::vector<std::int32_t> scratch_;
  std::vector<SizeDemand> sizes_;
  std::vector<RoomSupply> capacities_;  // per run: the bins' capacities, grouped, largest first
  std::vector<RoomSupply> rooms_;
  // Over the run: long nodes' proofs, the one that last proved a node first; at most
  // RECENT_PROOFS.
  std::vector<RecentProof> recent_proofs_;
  std::vector<std::int64_t> mapped_;      // scratch: a proof's weights on the sizes of a node
  const std::int32_t* prefix_ = nullptr;  // the sizes of the prefix, in search order
  std::int32_t prefix_count_ = 0;
  bool prefix_grouped_ = false;  // prefix_sizes_ and prefix_rooms_ hold the prefix's classes
  std::vector<SizeDemand> prefix_sizes_;  // per prefix: its sizes, grouped
  std::vector<RoomSupply> prefix_rooms_;  // and the capacities that take its smallest item
  bool solved_ = false;                   // the prefix's LP has run
  bool infeasible_ = false;               // and proved the prefix cannot be placed
  bool ran_out_ = false;                  // the last LP ran out of pivots with neither verdict
  // Over the run: the prefix LPs, which go without after they run out of pivots, and the tries
  // of the last proof at nodes with many items left.
  Backoff prefix_lps_{0};
  Backoff many_items_{MANY_ITEMS_GRACE};
};

}  // namespace

std::unique_ptr<NodeRefuter> make_pattern_lp_refuter(PatternWeights& weights,
                                                     const SearchPatience& patience) {
  return std::make_unique<PatternLpRefuter>(weights, patience);
}

}  // namespace binpack
