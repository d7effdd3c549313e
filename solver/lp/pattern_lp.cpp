#include "solver/lp/pattern_lp.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>
#include <utility>

#include "solver/base/knobs.h"
#include "solver/base/vector_kernels.h"

namespace binpack {

std::size_t PatternLp::add_pattern(std::size_t room_class, const std::vector<std::int32_t>& take) {
  const std::size_t j = simplex_.add_column(0.0);
  double* col = simplex_.column(j);
  // Written and indexed together, rows in order, as Simplex::index_column() would find them.
  for (std::size_t i = 0; i < take.size(); ++i) {
    if (take[i] == 0) continue;
    col[i] = take[i];
    simplex_.note_entry(i, col[i]);
  }
  col[sizes_->size() + room_class] = 1.0;
  simplex_.note_entry(sizes_->size() + room_class, 1.0);
  simplex_.end_column();
  return j;
}

// The first basis: for each size, the pattern of the largest rooms that holds as many of it as
// it can, and t just large enough; the other room classes' rows keep their slack. Chosen, not
// inverted: a warm start mostly replaces it. False when some size fits no room. Pre: order_ is
// sizes_ by size.
bool PatternLp::start_basis() {
  const std::size_t m = sizes_->size();
  const std::size_t classes = rooms_->size();
  // Columns 0..m+classes: t, each size's surplus, each room class's slack; then the exchanges
  // of the header; patterns follow.
  simplex_.add_column(1.0);
  for (std::size_t k = 0; k < classes; ++k) simplex_.column(0)[m + k] = -(*rooms_)[k].count;
  simplex_.index_column(0);
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t surplus = simplex_.add_column(0.0);
    simplex_.column(surplus)[i] = -1.0;
    simplex_.index_column(surplus);
  }
  for (std::size_t k = 0; k < classes; ++k) {
    const std::size_t slack = simplex_.add_column(0.0);
    simplex_.column(slack)[m + k] = 1.0;
    simplex_.index_column(slack);
  }
  for (std::size_t r = m; r-- > 1;) {
    const std::size_t exchange = simplex_.add_column(0.0);
    assert(exchange == exchange_column(r));
    simplex_.column(exchange)[order_[r]] = -1.0;     // a place that the larger size held
    simplex_.column(exchange)[order_[r - 1]] = 1.0;  // given to the next smaller one
    simplex_.index_column(exchange);
  }
  structural_ = simplex_.columns();
  // Each size, largest first, goes whole into the room class where its pattern of as many as fit
  // raises the class's load per room least. The class loaded most per room then has t basic in
  // its row, and every other class its slack, so the start is feasible with t already near the
  // load the rooms can share, where all sizes in the largest rooms would start it at about the
  // number of rooms and leave the simplex to spread them one pivot at a time.
  std::vector<double> load(classes, 0.0);
  simplex_.clear_basis();
  for (std::size_t i = 0; i < m; ++i) {
    const SizeDemand& size = (*sizes_)[i];
    std::size_t best = classes;
    double best_share = 0.0;
    double best_uses = 0.0;
    std::int64_t best_take = 0;
    for (std::size_t k = 0; k < classes; ++k) {
      const std::int64_t room = (*rooms_)[k].room;
      if (room < size.size) continue;
      const std::int64_t take = std::min<std::int64_t>(size.demand, room / size.size);
      const double uses = static_cast<double>(size.demand) / static_cast<double>(take);
      const double share = (load[k] + uses) / (*rooms_)[k].count;
      if (best == classes || share < best_share) {
        best = k;
        best_share = share;
        best_uses = uses;
        best_take = take;
      }
    }
    if (best == classes) return false;  // the size fits no room
    load[best] += best_uses;
    take_.assign(m, 0);
    take_[i] = static_cast<std::int32_t>(best_take);
    simplex_.set_basic(i, add_pattern(best, take_));
  }
  std::size_t tight = 0;
  for (std::size_t k = 1; k < classes; ++k) {
    if (load[k] / (*rooms_)[k].count > load[tight] / (*rooms_)[tight].count) tight = k;
  }
  for (std::size_t k = 0; k < classes; ++k) simplex_.set_basic(m + k, k == tight ? 0 : 1 + m + k);
  simplex_.mark_basis();
  return true;
}

// Starts from the last LP's patterns: a basis of t, those of them and of the last LP's exchanges
// that are independent, then the patterns of start_basis() and the surpluses and slacks for the
// rows left. Where its solution is negative somewhere, the dual simplex takes it to a feasible
// one within `allowance` pivots. False when it does not: the basis is then start_basis()'s
// again, still to be inverted. *spent counts the pivots either way.
// Pre: start_basis() has run; the columns from `kept_from` on are the last LP's patterns.
bool PatternLp::warm_start(std::size_t kept_from, std::int64_t allowance, std::int64_t* spent) {
  const std::size_t m = sizes_->size();
  cold_basic_ = simplex_.basis();
  const std::size_t kept_to = simplex_.columns();
  // Columns 1..n are each size's surplus (-1) and each room class's slack (+1).
  simplex_.unit_basis();
  const std::uint64_t pivots_before = simplex_.pivots();
  simplex_.crash(0);
  for (std::size_t q = kept_from; q < kept_to; ++q) simplex_.crash(q);
  // The last LP's exchanges, by the larger of their sizes; where this LP has that size, its own
  // exchange goes to the next smaller size here. A good part of an LP's basis can be exchanges,
  // and a basis without them leaves the dual simplex many more pivots to make.
  for (const std::int64_t larger : kept_exchange_) {
    const std::size_t rank = size_rank(larger);
    if (rank == 0 || rank == m) continue;  // the smallest size, or none here
    simplex_.crash(exchange_column(rank));
  }
  for (const std::size_t q : cold_basic_) {
    if (q >= structural_) simplex_.crash(q);
  }
  simplex_.uncount_pivots(
      pivots_before);  // building the basis is an inversion, not the simplex's progress
  simplex_.set_values(-HUGE_VAL);
  if (!simplex_.restore_feasibility(allowance, spent)) {
    simplex_.set_basis(cold_basic_);
    return false;
  }
  ++warm_starts_;
  simplex_.clamp_values();
  return true;
}

bool PatternLp::refutes(const std::vector<SizeDemand>& sizes, const std::vector<RoomSupply>& rooms,
                        std::int64_t pivot_allowance, Goal goal) {
  const bool proved = solve(sizes, rooms, pivot_allowance, goal);
  keep_patterns();
  return proved;
}

// The place of `size` among this LP's sizes, smallest first, or their count when it is not one
// of them. Pre: order_ is sizes_ by size.
std::size_t PatternLp::size_rank(std::int64_t size) const {
  const auto at =
      std::lower_bound(order_.begin(), order_.end(), size,
                       [&](std::size_t i, std::int64_t s) { return (*sizes_)[i].size < s; });
  if (at == order_.end() || (*sizes_)[*at].size != size) return order_.size();
  return static_cast<std::size_t>(at - order_.begin());
}

// Notes the basic patterns and exchanges of the LP just solved by their sizes, for the next one.
void PatternLp::keep_patterns() {
  const std::size_t m = sizes_->size();
  kept_size_.clear();
  kept_count_.clear();
  kept_end_.clear();
  kept_exchange_.clear();
  for (std::size_t rank = m; rank-- > 1;) {
    if (simplex_.is_basic(exchange_column(rank)))
      kept_exchange_.push_back((*sizes_)[order_[rank]].size);
  }
  for (std::size_t j = structural_; j < simplex_.columns(); ++j) {
    if (!simplex_.is_basic(j)) continue;
    const double* col = simplex_.column(j);
    for (std::size_t i = 0; i < m; ++i) {
      if (col[i] == 0.0) continue;
      kept_size_.push_back((*sizes_)[i].size);
      kept_count_.push_back(static_cast<std::int32_t>(col[i]));
    }
    kept_end_.push_back(kept_size_.size());
  }
}

// Adds the last LP's patterns that still apply: every size of theirs is a size here, and some
// room class holds them, the smallest such one taking them. Pre: order_ is sizes_ by size.
void PatternLp::add_kept_patterns() {
  const std::size_t m = sizes_->size();
  const std::size_t classes = rooms_->size();
  std::size_t begin = 0;
  for (const std::size_t end : kept_end_) {
    take_.assign(m, 0);
    std::int64_t total = 0;
    bool applies = true;
    for (std::size_t e = begin; e < end && applies; ++e) {
      const std::size_t rank = size_rank(kept_size_[e]);
      applies = rank < m;
      if (applies) take_[order_[rank]] = kept_count_[e];
      total += kept_size_[e] * kept_count_[e];
    }
    begin = end;
    if (!applies) continue;
    std::size_t best = classes;
    for (std::size_t k = 0; k < classes; ++k) {
      const std::int64_t room = (*rooms_)[k].room;
      if (room >= total && (best == classes || room < (*rooms_)[best].room)) best = k;
    }
    if (best < classes) add_pattern(best, take_);
  }
}

bool PatternLp::solve(const std::vector<SizeDemand>& sizes, const std::vector<RoomSupply>& rooms,
                      std::int64_t pivot_allowance, Goal goal) {
  sizes_ = &sizes;
  rooms_ = &rooms;
  const std::size_t m = sizes.size();
  const std::size_t n = m + rooms.size();
  simplex_.start(n, m);
  best_weights_.assign(m, 0);
  best_ratio_ = 0.0;
  ran_out_ = false;
  for (std::size_t i = 0; i < m; ++i) simplex_.set_rhs(i, sizes[i].demand);
  order_.resize(m);
  std::iota(order_.begin(), order_.end(), 0);
  std::sort(order_.begin(), order_.end(),
            [&](std::size_t a, std::size_t b) { return sizes[a].size < sizes[b].size; });
  if (!start_basis()) return false;
  const std::size_t kept_from = simplex_.columns();
  add_kept_patterns();
  const auto n_signed = static_cast<std::int64_t>(n);

  // The last LP's patterns, where this LP has their sizes, mostly make a basis close to its
  // optimum, far fewer pivots away than start_basis()'s.
  std::int64_t first_step = 0;
  const bool warm = simplex_.columns() > kept_from &&
                    warm_start(kept_from, std::min(pivot_allowance, n_signed), &first_step);
  if (!warm && !simplex_.refactor()) return false;  // start_basis()'s basis, numerically singular
  std::vector<double>& dual = dual_;
  dual.resize(n);
  std::int64_t degenerate = 0;
  const auto refactor_every = std::max<std::int64_t>(knobs::REFACTOR_EVERY, n_signed);
  // The warm start's basis was just inverted, and its few pivots of the dual simplex do not start
  // the count: counting them would put an inversion into most short LPs, which end within about
  // a hundred pivots, and take much of what the warm start gains there.
  std::int64_t since_refactor = 0;
  for (std::int64_t step = first_step; step < pivot_allowance; ++step) {
    tick(poll_);
    const double objective = simplex_.duals(dual);  // t: the LP's bound from above
    // The basic solution is feasible, so its t is reached: at most 1, and no proof can come.
    if (goal == Goal::proof_only && objective <= 1.0 - knobs::FITS_MARGIN) return false;
    // Entering column: the most negative reduced cost, or the first one during a degenerate run
    // (Bland's rule, which cannot cycle). The columns at hand, structural ones and patterns kept
    // from earlier rounds, come first; the knapsacks price new patterns, and check a proof, only
    // once none of those improves. Those duals are the best the columns at hand give, so the
    // closest to a proof. Pricing earlier, from duals still far from optimal, would add patterns
    // that the simplex then pivots through for nothing.
    const bool bland = degenerate >= knobs::DEGENERATE_RUN;
    Simplex::Candidate entering = simplex_.best_column(0, dual, bland);
    if (entering.column == simplex_.columns()) {
      const std::size_t priced_from = simplex_.columns();
      if (certified(dual)) return true;
      // The weights' ratio bounds t from below: once it is as good as t, no pivot helps.
      if (best_ratio_ >= objective * (1.0 - knobs::RATIO_REACHED_MARGIN)) return false;
      entering = simplex_.best_column(priced_from, dual, bland);
    }
    // Optimal. Above 1, the LP says the items do not fit, and only the rooms' searches that ran
    // out can have kept the last round's weights from proving it. (The return above needs no
    // such look: no weights' ratio exceeds t, which the ratio found has reached, below 1.)
    if (entering.column == simplex_.columns()) return objective > 1.0 && certified_at_last();

    simplex_.transform(entering.column);
    double ratio = 0.0;
    const std::size_t leaving = simplex_.ratio_test(ratio);
    if (leaving == n) return false;  // cannot happen with a bounded objective; give up
    degenerate = ratio <= knobs::RATIO_TIE ? degenerate + 1 : 0;
    simplex_.pivot(leaving, entering.column);
    if (++since_refactor == refactor_every) {
      since_refactor = 0;
      simplex_.compact(structural_, n);
      if (!simplex_.refactor()) return false;
    }
  }
  ran_out_ = true;
  return false;
}

}  // namespace binpack
