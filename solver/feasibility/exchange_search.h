// Local search on a partial placement until no item is left unplaced, in the manner of the
// consistent neighbourhood search of Buljubasic and Vasquez for bin packing: every room is kept
// (no bin is ever over its room), and each move exchanges one or two items of one bin with one or
// two unplaced items, choosing the exchange that leaves the least total size unplaced, then the
// most unplaced items (smaller ones, which fit more gaps). Items just taken out of a bin may not
// go back into it for a few moves (tabu), unless that leaves less unplaced. Where no exchange
// gains, a bin is refilled from its items and the unplaced ones by a bounded subset search (the
// paper's descent with unlimited add/drop). When nothing improves for long, a few bins are
// emptied into the unplaced set.
//
// With item weights, as the paper weighs its items, an item's worth is its size times a base plus
// the moves it has spent unplaced, and the moves place the most worth rather than the most size:
// the items the search keeps failing to place gain on the others until one goes in, so that a
// packing that must fit them exactly is no longer crowded out by the easy ones (random sizes a
// few units short of the rooms, where the plain objective circles among the same near misses).
//
// As in the paper, a few bins can be set aside: emptied at the start and left out of the
// exchanges, so that the unplaced set stays large enough to give the exchanges choice; the
// search ends when what is unplaced fits into them, which a small exact search decides.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/feasibility/greedy_packers.h"
#include "solver/feasibility/partial_placement.h"
#include "solver/feasibility/work_budget.h"

namespace binpack {

class ExchangeSearch {
 public:
  // Pre: placement.consistent(). Post, true: no item unplaced, placement consistent. False: the
  // budget ran out first; the placement is consistent but may leave items out. The same
  // placement, budget and seed give the same moves.
  // `reserve` bins, those of the largest rooms, are set aside (fewer when there are few bins).
  // `weighted`: the moves weigh the items as above; otherwise by their sizes.
  bool run(PartialPlacement& placement, WorkBudget& work, std::uint64_t seed, std::int32_t reserve,
           bool weighted);

  std::uint64_t moves() const { return moves_; }      // exchanges made, over every run
  std::uint64_t kicks() const { return kicks_; }      // bins emptied to escape, over every run
  std::uint64_t refills() const { return refills_; }  // bins refilled fuller, over every run

 private:
  struct Move {
    std::int32_t bin = -1;
    std::int32_t out[2] = {-1, -1};  // items leaving the bin for the unplaced set
    std::int32_t in[2] = {-1, -1};   // unplaced items entering the bin
    std::int32_t out_count = 0;
    std::int32_t in_count = 0;
    std::int64_t gain = 0;    // unplaced total before minus after
    std::int32_t spread = 0;  // unplaced items after minus before
  };

  std::uint64_t next_random();
  // The move up to which an item taken out of a bin now stays out of it.
  std::uint64_t tabu_end();
  void consider_bin(const PartialPlacement& placement, std::int32_t bin, WorkBudget& work);
  void consider(const PartialPlacement& placement, std::int32_t bin, const std::int32_t* out,
                std::int32_t out_count, WorkBudget& work);
  bool allowed(std::int32_t item, std::int32_t bin, std::int64_t gain) const;
  // Makes the exchange of `out` for `first` and `second` (kNone for one item in) the scan's best
  // if it gains more than best_, or as much and spreads more, or by chance among equals.
  void propose(std::int32_t bin, const std::int32_t* out, std::int32_t out_count,
               std::int32_t first, std::int32_t second, std::int64_t gain);
  // With item weights (exchange_weights.cpp): an item's worth; the move's scan of one bin less
  // `out`, among the unplaced items by worth; the tables of the heaviest unplaced items from each
  // position of pool_ on, built once per move; and the ageing of the unplaced items after it.
  std::int64_t worth(std::int32_t item) const;
  void consider_weighted(const PartialPlacement& placement, std::int32_t bin,
                         const std::int32_t* out, std::int32_t out_count, WorkBudget& work);
  void rank_pool();
  void age_unplaced(const PartialPlacement& placement);
  void apply(PartialPlacement& placement);
  void kick(PartialPlacement& placement);
  bool refill(PartialPlacement& placement, std::int32_t bin, WorkBudget& work);
  void set_aside(PartialPlacement& placement, std::int32_t reserve);
  std::int32_t random_open_bin(const PartialPlacement& placement);
  // Places every unplaced item into the bins set aside if a search of bounded steps finds how.
  bool settle(PartialPlacement& placement, WorkBudget& work);

  // With item weights, for this run only:
  bool weighted_ = false;                   // this run weighs items by worth(), not by size
  std::vector<std::int32_t> size_;          // per item: its size, for worth()
  std::vector<std::int64_t> unplaced_for_;  // per item: moves of this run it ended unplaced
  std::vector<std::int32_t> heaviest_;      // per position p of pool_: the heaviest from p on...
  std::vector<std::int32_t> runner_up_;     // ...and the next heaviest (pool_.size() for none)

  std::vector<std::uint64_t> tabu_until_;  // per item: the move up to which it stays out of...
  std::vector<std::int32_t> tabu_bin_;     // ...this bin, the one it last left
  std::vector<std::int32_t> in_bin_;       // scratch: the items of the bin being considered
  std::vector<std::int32_t> pool_;         // the unplaced items as the move began, largest first
  std::vector<std::int32_t> aside_;        // the bins set aside, largest room first
  std::vector<char> is_aside_;             // per bin: one of aside_
  std::vector<std::int64_t> aside_free_;   // settle: free room left in each of aside_
  std::vector<std::int32_t> choice_;       // settle: index in aside_ of each pool_ item's bin
  Move best_;                              // the best exchange seen in this move's scan
  std::uint64_t ties_ = 0;                 // exchanges as good as best_ seen in this scan
  std::uint64_t move_ = 0;                 // moves made in this run
  std::int64_t best_total_ = 0;            // least unplaced total reached since the last kick
  std::uint64_t random_ = 0;               // state of the move's random stream
  std::uint64_t moves_ = 0;
  std::uint64_t kicks_ = 0;
  std::uint64_t refills_ = 0;
  GreedyPackers packer_;  // the subset search of refill
};

}  // namespace binpack
