// The linear relaxation of packing over patterns (Gilmore and Gomory): a pattern is a multiset
// of sizes one room holds. The LP asks for the least t such that t times the rooms of each class
// cover every size's demand with fractional counts of patterns; the items cannot fit when t > 1.
// Solved by a small dense revised simplex with column generation, new columns priced by the
// knapsack.
//
// Beside the patterns, each size but the smallest has a column by which a place it holds goes to
// the next smaller size: an exchange. A room that holds a pattern holds it with any size swapped
// for a smaller one, so the LP's value stays the same; but its duals must then fall with the
// sizes, as some optimal duals always do (dual-optimal inequalities, after Ben Amor, Desrosiers
// and Valerio de Carvalho). The simplex then never wanders through duals that weigh a size above
// a larger one, each undone by a pattern at a time.
//
// Each LP starts from the last one's patterns where it can: the search asks its LPs at
// neighbouring nodes, whose optimal patterns are mostly the same. A basis of t, those patterns,
// the exchanges that were basic, and this LP's own first patterns where they leave rows uncovered
// mostly has a few negative values, since the demands and rooms have changed. A dual simplex
// removes them, with the columns that the first duals price out left out meanwhile, and the LP
// goes on from there. It falls back on its own first basis when that does not come within a
// pivot per row.
//
// Its answer is never taken on trust. Any weights pi >= 0 on the sizes prove that the items do
// not fit when sum_i pi_i d_i > sum_rooms KP(pi, room), where KP is the heaviest selection one
// room holds: every packing would give each room a selection of at most that weight. The duals
// are rounded down to integers and that inequality is checked with exact integer knapsacks, so
// floating-point error can only lose a proof, never make a wrong one. The check runs at every
// pricing round, so a question is often settled before the LP converges. The best weights seen
// are kept for the search, which weighs the rooms of its nodes with them.
//
// The class's three jobs, one file each:
//   pattern_lp.cpp               column generation: the first and the warm basis, pricing
//                                rounds, exchange columns, the patterns kept between LPs
//   simplex.{h,cpp}              the simplex engine, a class of its own: inversion, pivot,
//                                ratio test, duals, crash, and the dual simplex that restores
//                                feasibility after a warm start
//   pattern_lp_certificates.cpp  the integer certificates: weights checked against exact
//                                knapsacks, proves() and proves_every_placement()
#pragma once

#include <cstdint>
#include <vector>

#include "solver/base/wide_int.h"
#include "solver/knapsack/held_memo.h"
#include "solver/knapsack/knapsack.h"
#include "solver/knapsack/knapsack_ceiling.h"
#include "solver/knapsack/knapsack_table.h"
#include "solver/lp/simplex.h"

namespace binpack {

struct SizeDemand {
  std::int64_t size = 0;    // distinct, > 0
  std::int32_t demand = 0;  // > 0: items of this size
};

struct RoomSupply {
  std::int64_t room = 0;   // distinct, > 0
  std::int32_t count = 0;  // > 0: rooms of this size
};

class PatternLp {
 public:
  // How far an LP that proves nothing goes: to its optimum, whose weights suit a search below
  // best, or only until a solution with t <= 1 is at hand. The relaxation then packs the items
  // fractionally, and no weights can prove that they do not fit, since each pattern holds at
  // most what its room is worth under them.
  enum class Goal { optimum, proof_only };

  // Pre: sizes and rooms as their comments say. True: proved, by a checked certificate, that
  // the items do not fit the rooms. False: no proof within `pivot_allowance` simplex pivots,
  // or the LP relaxation has a solution.
  bool refutes(const std::vector<SizeDemand>& sizes, const std::vector<RoomSupply>& rooms,
               std::int64_t pivot_allowance, Goal goal);

  // Whether `weights` (one per size, from 0 to 2^30) prove on their own that the items do not fit
  // the rooms: the check of one pricing round, without the LP. Weights that proved a node often
  // prove its neighbours too.
  bool proves(const std::vector<SizeDemand>& sizes, const std::vector<RoomSupply>& rooms,
              const std::vector<std::int64_t>& weights);

  // The same one level down: whether `weights` prove that wherever the item of class `first`
  // goes, the other items do not fit what is left. Per room class it could enter, they must
  // outweigh what the rooms hold with that one room short of its size. At least as strong as
  // proves() on the same items, and mostly stronger: it settles a node whose children proves()
  // would settle one by one. `memo` keeps what the rooms' searches found under these weights for
  // the checks of neighbouring nodes: each set of weights that is tried again and again should
  // have its own, since one memo keeps the answers of one set only. Pre: first < sizes.size().
  bool proves_every_placement(const std::vector<SizeDemand>& sizes,
                              const std::vector<RoomSupply>& rooms,
                              const std::vector<std::int64_t>& weights, std::size_t first,
                              HeldMemo& memo);
  // The work of the table that answered the last proves_every_placement(), or -1 where it
  // searched the rooms instead.
  std::int64_t last_check_table_work() const { return last_check_table_work_; }

  // After refutes(): integer weights per size, in the order given, from the pricing round whose
  // weights came closest to a proof; all zero if no round had a positive weight.
  const std::vector<std::int64_t>& weights() const { return best_weights_; }

  std::uint64_t pivots() const { return simplex_.pivots(); }  // over the whole run
  // LPs that started from the last LP's patterns, over the whole run.
  std::uint64_t warm_starts() const { return warm_starts_; }
  // Whether the last refutes() ended because its pivots ran out, with neither verdict.
  bool ran_out() const { return ran_out_; }

  // Every pivot, every column of an inversion and the knapsacks tick `poll` from now on (null:
  // none).
  void watch(StopPoll* poll) {
    poll_ = poll;
    simplex_.watch(poll);
    knapsack_.watch(poll);
    table_.watch(poll);
  }
 private:
  // --- Column generation (pattern_lp.cpp): the LP's columns are t, the surpluses and slacks,
  // the exchanges from one size to the next smaller one, and the patterns priced so far.
  bool solve(const std::vector<SizeDemand>& sizes, const std::vector<RoomSupply>& rooms,
             std::int64_t pivot_allowance, Goal goal);
  bool start_basis();
  bool warm_start(std::size_t kept_from, std::int64_t allowance, std::int64_t* spent);
  void keep_patterns();
  void add_kept_patterns();
  std::size_t add_pattern(std::size_t room_class, const std::vector<std::int32_t>& take);
  std::size_t size_rank(std::int64_t size) const;
  // The exchange from the size of `rank`, smallest first, to the next smaller one: start_basis()
  // adds them from the largest size down, after t, the surpluses and the slacks.
  // Pre: 0 < rank < the number of sizes.
  std::size_t exchange_column(std::size_t rank) const {
    return simplex_.rows() + 1 + (sizes_->size() - 1 - rank);
  }

  // --- Certificates (pattern_lp_certificates.cpp): integer weights checked against exact
  // knapsacks of the rooms, and the pricing that the same knapsacks do.
  bool certified(const std::vector<double>& dual);
  WideInt held_weight(const std::vector<double>* dual, std::int64_t steps);
  bool weighed_prove();
  bool certified_at_last();
  WideInt narrow_held(WideInt items_weight, WideInt held, std::int64_t steps);
  WideInt held_after_placing(const std::vector<RoomSupply>& rooms, std::int64_t size,
                             bool upper) const;
  void lower_ceilings(const std::vector<RoomSupply>& rooms, std::int64_t size,
                      std::int64_t largest_room);
  Knapsack::Bounds room_bounds(std::int64_t room, const HeldMemo& memo);
  void narrow_widest(const std::vector<RoomSupply>& rooms, std::int64_t size, HeldMemo& memo);
  bool table_answers(std::int64_t largest_room);
  Knapsack::Best room_holds(bool tabled, std::int64_t room, std::int64_t steps,
                            std::vector<std::int32_t>* take);

  // --- Per LP: the question, and the simplex over its rows (one per size, then one per room
  // class) and columns (t, whose cost is 1, the surpluses and slacks, the exchanges, the
  // patterns). The simplex's pivot count is kept over the whole run.
  const std::vector<SizeDemand>* sizes_ = nullptr;
  const std::vector<RoomSupply>* rooms_ = nullptr;
  Simplex simplex_;
  std::vector<std::size_t> cold_basic_;  // start_basis()'s basis, to fall back on
  std::vector<std::size_t> order_;       // the sizes' indexes, smallest size first
  std::size_t structural_ = 0;           // the columns before the patterns
  // The weights closest to a proof so far, for weights() and the search.
  std::vector<std::int64_t> best_weights_;
  double best_ratio_ = 0.0;   // their item weight over their room weight
  WideInt items_weight_ = 0;  // the last pricing round's: the items' weight under weighed_,
  WideInt rooms_weight_ = 0;  // and at least what the rooms hold under it

  // --- Across LPs: the last LP's patterns, by size: pattern p has the sizes and counts from
  // kept_end_[p-1] to kept_end_[p]. The next LP starts with those that apply to it, since
  // neighbouring questions mostly need the same patterns.
  std::vector<std::int64_t> kept_size_;
  std::vector<std::int32_t> kept_count_;
  std::vector<std::size_t> kept_end_;
  std::vector<std::int64_t> kept_exchange_;  // and of its basic exchanges, their larger size

  // --- Per call scratch, kept to allocate nothing in the loop.
  std::vector<KnapsackClass> weighed_;  // pricing: the sizes under the current weights
  std::vector<std::int32_t> take_;      // a priced pattern
  std::vector<Knapsack::Best> held_;    // held_weight()'s answer per room class
  std::vector<double> dual_;            // the duals of the current basis
  Knapsack knapsack_;
  // proves_every_placement()'s bounds on what one room of each class holds, whole and less the
  // placed item's size
  std::vector<Knapsack::Bounds> whole_;
  std::vector<Knapsack::Bounds> after_;
  KnapsackTable table_;
  KnapsackCeiling ceiling_;  // proves_every_placement()'s upper bounds where there is no table

  // --- Over the whole run, for the counters.
  std::uint64_t warm_starts_ = 0;
  bool ran_out_ = false;  // the last refutes()
  std::int64_t last_check_table_work_ = -1;
  StopPoll* poll_ = nullptr;  // ticked per pivot
};

}  // namespace binpack
