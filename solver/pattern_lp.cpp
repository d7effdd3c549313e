#include "solver/pattern_lp.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>
#include <utility>

#include "solver/vector_kernels.h"

namespace binpack {

namespace {

// The span [low, high) of a row's nonzeros, (n, n) when it has none. Outside it an elimination
// by the row would subtract zeros, and a division by its pivot would leave zeros.
std::pair<std::size_t, std::size_t> nonzero_span(const double* row, std::size_t n) {
  std::size_t low = 0;
  while (low < n && row[low] == 0.0) ++low;
  std::size_t high = n;
  while (high > low && row[high - 1] == 0.0) --high;
  return {low, high};
}

// Duals are rounded down to integers after scaling by this; weights times demands stay far
// inside int64 for any demand total below 2^31.
constexpr double WEIGHT_SCALE = 1073741824.0;  // 2^30
// Work one knapsack may spend before answering with its upper bound.
constexpr std::int64_t KNAPSACK_STEPS = 20000;
// The same at a pricing round's first look. Where weights are nearly proportional to sizes, as
// near the LP's optimum, the search is one for subset sums, which a large room makes long; most
// rounds are settled by what a short search finds, and only the others look again for longer.
constexpr std::int64_t KNAPSACK_STEPS_FIRST = 2000;
// The same once more, for the rooms whose search ran out, when the LP has reached its optimum
// above 1 without a certificate: its last weights are the closest to a proof it has, and only
// those rooms' upper bounds stand in the way. On `lp_gap_large` seed 4, whose rooms ask for
// subset sums of 130 distinct sizes, these last looks took at most 55,000 steps together and
// proved 33 such LPs, and the search took 37,719 nodes instead of 125,934.
constexpr std::int64_t KNAPSACK_STEPS_LAST = std::int64_t{1} << 16;
// Steps one table of knapsacks for all room classes may take.
constexpr std::int64_t TABLE_WORK = std::int64_t{1} << 18;
// Steps the coarse table of upper bounds for a node's check may take: some hundred classes at
// the grain it counts in.
constexpr std::int64_t CEILING_WORK = std::int64_t{1} << 19;
// Weighed sizes below which a search per room class answers instead of the table.
constexpr std::size_t TABLE_SIZES_MIN = 4;
// Reduced costs above this count as zero.
constexpr double TOLERANCE = 1e-9;
// How far below 1 the t of a basic solution must be before the items count as fitting the
// relaxation: rounding in the basis must not end an LP that a proof was about to end.
constexpr double FITS_MARGIN = 1e-9;
// How far below zero a basic value may lie and still count as zero, when a warm start's basis is
// made feasible.
constexpr double NEGATIVE_MARGIN = 1e-9;
// Pivots between fresh inversions of the basis, which keep rounding error from piling up: this
// many, or one per row where there are more rows. An inversion costs about what a pivot per row
// of the basis costs, so it never takes more than the pivots between.
constexpr std::int64_t REFACTOR_EVERY = 100;
// Degenerate pivots in a row after which columns enter in index order (Bland), which cannot
// cycle.
constexpr std::int64_t DEGENERATE_RUN = 30;

// Debug check of a certificate, by a routine independent of the knapsack's branch and bound: a
// dynamic program over the room in units of the sizes' divisor, one item at a time. Rooms too
// large for it are taken as proved.
[[maybe_unused]] bool certificate_holds(const std::vector<KnapsackClass>& weighed,
                                        const std::vector<RoomSupply>& rooms) {
  constexpr std::int64_t UNITS_MAX = 1 << 14;
  std::int64_t unit = 0;
  WideInt items = 0;
  for (const KnapsackClass& c : weighed) {
    unit = std::gcd(unit, c.size);
    items += static_cast<WideInt>(c.weight) * c.count;
  }
  WideInt held = 0;
  for (const RoomSupply& room : rooms) {
    const std::int64_t units = room.room / unit;
    if (units > UNITS_MAX) return true;
    std::vector<std::int64_t> best(static_cast<std::size_t>(units) + 1, 0);
    for (const KnapsackClass& c : weighed) {
      const auto step = static_cast<std::size_t>(c.size / unit);
      const auto most = std::min<std::int64_t>(c.count, units / (c.size / unit));
      for (std::int64_t n = 0; n < most; ++n) {
        for (std::size_t u = best.size() - 1; u >= step; --u) {
          best[u] = std::max(best[u], best[u - step] + c.weight);
        }
      }
    }
    held += static_cast<WideInt>(best.back()) * room.count;
  }
  return items > held;
}

}  // namespace

std::size_t PatternLp::add_column(double cost) {
  const std::size_t j = cost_.size();
  cost_.push_back(cost);
  is_basic_.push_back(0);
  columns_.resize((j + 1) * rows_, 0.0);
  return j;
}

std::size_t PatternLp::add_pattern(std::size_t room_class, const std::vector<std::int32_t>& take) {
  const std::size_t j = add_column(0.0);
  double* col = column(j);
  // Written and indexed together, rows in order, as index_column() would find them.
  for (std::size_t i = 0; i < take.size(); ++i) {
    if (take[i] == 0) continue;
    col[i] = take[i];
    nonzero_.push_back({static_cast<std::uint32_t>(i), col[i]});
  }
  col[sizes_->size() + room_class] = 1.0;
  nonzero_.push_back({static_cast<std::uint32_t>(sizes_->size() + room_class), 1.0});
  nonzero_end_.push_back(nonzero_.size());
  return j;
}

// Notes the entries of column j, just written, with their rows: pricing and the transform of the
// entering column read only those.
void PatternLp::index_column(std::size_t j) {
  assert(j == nonzero_end_.size());
  const double* col = column(j);
  for (std::size_t i = 0; i < rows_; ++i) {
    if (col[i] != 0.0) nonzero_.push_back({static_cast<std::uint32_t>(i), col[i]});
  }
  nonzero_end_.push_back(nonzero_.size());
}

// Inverts the basis afresh by Gauss-Jordan elimination with partial pivoting and recomputes the
// basic values. False when the basis is numerically singular.
bool PatternLp::refactor() {
  const std::size_t n = rows_;
  std::vector<double> basis(n * n);
  std::vector<double> factor(n);  // column c of the basis, as the elimination of c finds it
  for (std::size_t r = 0; r < n; ++r) {
    const double* col = column(basic_[r]);
    for (std::size_t i = 0; i < n; ++i) basis[i * n + r] = col[i];
  }
  inverse_.assign(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) inverse_[i * n + i] = 1.0;
  for (std::size_t c = 0; c < n; ++c) {
    tick(poll_);
    std::size_t best = c;
    for (std::size_t i = c + 1; i < n; ++i) {
      if (std::fabs(basis[i * n + c]) > std::fabs(basis[best * n + c])) best = i;
    }
    if (std::fabs(basis[best * n + c]) < 1e-11) return false;
    if (best != c) {
      std::swap_ranges(&basis[c * n], &basis[c * n] + n, &basis[best * n]);
      std::swap_ranges(&inverse_[c * n], &inverse_[c * n] + n, &inverse_[best * n]);
    }
    // The pivot row is zero in the basis's columns before c, which are unit columns by now, and
    // zero in its inverse outside [low, high): the updates skip what would subtract zero.
    const double p = basis[c * n + c];
    const auto [low, high] = nonzero_span(&inverse_[c * n], n);
    for (std::size_t j = c; j < n; ++j) basis[c * n + j] /= p;
    for (std::size_t j = low; j < high; ++j) inverse_[c * n + j] /= p;
    for (std::size_t i = 0; i < n; ++i) factor[i] = basis[i * n + c];
    eliminate(basis.data(), n, n, factor.data(), c, &basis[c * n], c, n);
    eliminate(inverse_.data(), n, n, factor.data(), c, &inverse_[c * n], low, high);
  }
  set_values(0.0);
  return true;
}

void PatternLp::pivot(std::size_t leaving_row, std::size_t entering, bool feasible) {
  const std::size_t n = rows_;
  const double p = work_[leaving_row];
  double* lead = &inverse_[leaving_row * n];
  // The lead row's nonzeros often span half its width: the updates skip what would subtract zero.
  const auto [low, high] = nonzero_span(lead, n);
  for (std::size_t j = low; j < high; ++j) lead[j] /= p;
  value_[leaving_row] /= p;
  eliminate(inverse_.data(), n, n, work_.data(), leaving_row, lead, low, high);
  // A feasible basis stays feasible: rounding must not take a value below zero.
  const double lowest = feasible ? 0.0 : -HUGE_VAL;
  for (std::size_t i = 0; i < n; ++i) {
    const double f = work_[i];
    if (i == leaving_row || f == 0.0) continue;
    value_[i] = std::max(lowest, value_[i] - f * value_[leaving_row]);
  }
  is_basic_[basic_[leaving_row]] = 0;
  is_basic_[entering] = 1;
  basic_[leaving_row] = entering;
  ++pivots_;
}

// Weighs each size by its dual, scaled and rounded down to an integer, and checks the
// certificate with exact knapsacks; adds each room class's best pattern as a column when it
// prices out. Keeps the weights if they come closer to a proof than any before.
bool PatternLp::certified(const std::vector<double>& dual) {
  const std::size_t m = sizes_->size();
  items_weight_ = 0;  // nothing to prove, until the items are weighed
  rooms_weight_ = 0;
  double largest = 0.0;
  for (std::size_t i = 0; i < m; ++i) largest = std::max(largest, dual[i]);
  if (!(largest > 0.0)) return false;
  const double scale = WEIGHT_SCALE / largest;
  weighed_.resize(m);
  for (std::size_t i = 0; i < m; ++i) {
    const double pi = std::clamp(dual[i] * scale, 0.0, WEIGHT_SCALE);
    const auto weight = static_cast<std::int64_t>(std::floor(pi));
    weighed_[i] = {(*sizes_)[i].size, (*sizes_)[i].demand, weight};
    items_weight_ += static_cast<WideInt>(weight) * (*sizes_)[i].demand;
  }
  rooms_weight_ =
      narrow_held(items_weight_, held_weight(&dual, KNAPSACK_STEPS_FIRST), KNAPSACK_STEPS);
  return weighed_prove();
}

// Whether the items outweigh the rooms under weighed_, by items_weight_ and rooms_weight_; keeps
// the weights if they come closer to a proof than any before.
bool PatternLp::weighed_prove() {
  if (rooms_weight_ <= 0) return items_weight_ > 0;
  const double ratio = static_cast<double>(items_weight_) / static_cast<double>(rooms_weight_);
  if (ratio > best_ratio_) {
    best_ratio_ = ratio;
    for (std::size_t i = 0; i < weighed_.size(); ++i) best_weights_[i] = weighed_[i].weight;
  }
  if (items_weight_ <= rooms_weight_) return false;
  assert(certificate_holds(weighed_, *rooms_));
  return true;
}

// The last pricing round's check again, with longer searches of the rooms whose search ran out.
// Pre: certified() was the last to weigh, and nothing has used knapsack_ since.
bool PatternLp::certified_at_last() {
  rooms_weight_ = narrow_held(items_weight_, rooms_weight_, KNAPSACK_STEPS_LAST);
  return weighed_prove();
}

// At least the weight that the rooms hold under weighed_: the heaviest selection per room class,
// by exact knapsacks, answered by one table for every class where it is small (its cost is
// bounded, where a search's is not: weights near proportional to the sizes make the search one
// for subset sums), and by one search per class of at most `steps` elsewhere. With `dual`, each
// class's best selection joins the columns as a pattern when it prices out. Notes each class's
// answer in held_.
WideInt PatternLp::held_weight(const std::vector<double>* dual, std::int64_t steps) {
  const std::size_t m = sizes_->size();
  WideInt held = 0;
  std::int64_t largest_room = 0;
  for (const RoomSupply& room : *rooms_) largest_room = std::max(largest_room, room.room);
  const bool tabled = table_answers(largest_room);
  if (!tabled) knapsack_.prepare(weighed_);  // one order of the sizes for every room class
  held_.resize(rooms_->size());
  for (std::size_t k = 0; k < rooms_->size(); ++k) {
    const Knapsack::Best best =
        room_holds(tabled, (*rooms_)[k].room, steps, dual != nullptr ? &take_ : nullptr);
    held_[k] = best;
    held += static_cast<WideInt>(best.weight) * (*rooms_)[k].count;
    if (dual == nullptr) continue;
    double priced = (*dual)[m + k];
    for (std::size_t i = 0; i < m; ++i) priced += (*dual)[i] * take_[i];
    if (priced > TOLERANCE) add_pattern(k, take_);
  }
  return held;
}

// Searches again, for longer, the room classes whose search in held_weight() ran out, while a
// proof is still open: the rooms hold at least what the searches found, so once that outweighs
// the items no longer search can give one, and once the upper bounds fall below the items' weight
// it is there. Pre: `held` is what held_weight() returned, which prepared knapsack_ on weighed_
// wherever a class's answer can be inexact. Each search may take `steps`. Returns it narrowed.
WideInt PatternLp::narrow_held(WideInt items_weight, WideInt held, std::int64_t steps) {
  WideInt found = 0;  // the weight of the selections found: at most the rooms' true best
  for (std::size_t k = 0; k < held_.size(); ++k) {
    found += static_cast<WideInt>(held_[k].found) * (*rooms_)[k].count;
  }
  for (std::size_t k = 0; k < held_.size(); ++k) {
    if (items_weight <= found || items_weight > held) break;
    if (held_[k].exact) continue;
    const Knapsack::Best best = knapsack_.best_prepared((*rooms_)[k].room, steps);
    const std::int32_t count = (*rooms_)[k].count;
    held -= static_cast<WideInt>(held_[k].weight - best.weight) * count;
    found += static_cast<WideInt>(best.found - held_[k].found) * count;
    held_[k] = best;
  }
  return held;
}

// Whether one table answers every room up to `largest_room` under weighed_, built now. With very
// few weighed sizes a search per room class is cheap, and the table would only cost its memory,
// which a short run notices.
bool PatternLp::table_answers(std::int64_t largest_room) {
  std::size_t weighed = 0;
  for (const KnapsackClass& k : weighed_) weighed += k.weight > 0 && k.count > 0 ? 1 : 0;
  return weighed >= TABLE_SIZES_MIN && table_.build(weighed_, largest_room, TABLE_WORK);
}

// The heaviest selection under weighed_ that `room` holds, or an upper bound on it where the
// search runs out of its `steps`; from the table, exactly, when `tabled`, and otherwise from
// knapsack_, which must be prepared on weighed_.
Knapsack::Best PatternLp::room_holds(bool tabled, std::int64_t room, std::int64_t steps,
                                     std::vector<std::int32_t>* take) {
  if (tabled) {
    const std::int64_t best = table_.best(room, take);
    return {best, true, best};
  }
  return knapsack_.best_prepared(room, steps, take);
}

bool PatternLp::proves(const std::vector<SizeDemand>& sizes, const std::vector<RoomSupply>& rooms,
                       const std::vector<std::int64_t>& weights) {
  sizes_ = &sizes;
  rooms_ = &rooms;
  weighed_.resize(sizes.size());
  WideInt items_weight = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    assert(weights[i] >= 0 && weights[i] <= static_cast<std::int64_t>(WEIGHT_SCALE));
    weighed_[i] = {sizes[i].size, sizes[i].demand, weights[i]};
    items_weight += static_cast<WideInt>(weights[i]) * sizes[i].demand;
  }
  if (items_weight <= 0 || items_weight <= held_weight(nullptr, KNAPSACK_STEPS)) {
    return false;
  }
  assert(certificate_holds(weighed_, rooms));
  return true;
}

// What the rooms hold once the item of `size` is placed in the class where that loses the least,
// taking every room's lower bound, or every upper one, from whole_ and after_.
WideInt PatternLp::held_after_placing(const std::vector<RoomSupply>& rooms, std::int64_t size,
                                      bool upper) const {
  WideInt held = 0;
  WideInt least_loss = 0;
  bool any = false;
  for (std::size_t k = 0; k < rooms.size(); ++k) {
    const std::int64_t whole = upper ? whole_[k].upper : whole_[k].lower;
    held += static_cast<WideInt>(whole) * rooms[k].count;
    if (rooms[k].room < size) continue;
    const WideInt loss = whole - (upper ? after_[k].upper : after_[k].lower);
    if (!any || loss < least_loss) least_loss = loss;
    any = true;
  }
  assert(any);
  return held - least_loss;
}

// Bounds on what `room` holds under weighed_: the answer that a neighbour's check noted, or else
// the knapsack's bounds without a search, lowered by what a check above noted. Pre: knapsack_ is
// prepared, and `memo` has looked at, weighed_.
Knapsack::Bounds PatternLp::room_bounds(std::int64_t room, const HeldMemo& memo) const {
  const std::int64_t exact = memo.exact(room);
  if (exact >= 0) {
    assert(knapsack_.bounds(room).lower <= exact && exact <= knapsack_.bounds(room).upper);
    return {exact, exact};
  }
  Knapsack::Bounds bounds = knapsack_.bounds(room);
  memo.bound_above(room, bounds);
  return bounds;
}

// Searches the room whose bounds leave the widest gap, counted once per room of its class, and
// sets both its bounds to the answer. Pre: some bounds differ, and knapsack_ is prepared on
// weighed_.
void PatternLp::narrow_widest(const std::vector<RoomSupply>& rooms, std::int64_t size,
                              HeldMemo& memo) {
  Knapsack::Bounds* widest = nullptr;
  std::int64_t room = 0;
  WideInt gap = 0;
  for (std::size_t k = 0; k < rooms.size(); ++k) {
    const WideInt whole_gap =
        static_cast<WideInt>(whole_[k].upper - whole_[k].lower) * rooms[k].count;
    if (whole_gap > gap) {
      gap = whole_gap;
      widest = &whole_[k];
      room = rooms[k].room;
    }
    if (rooms[k].room >= size && after_[k].upper - after_[k].lower > gap) {
      gap = after_[k].upper - after_[k].lower;
      widest = &after_[k];
      room = rooms[k].room - size;
    }
  }
  assert(widest != nullptr);
  const Knapsack::Best best = knapsack_.best_prepared(room, KNAPSACK_STEPS);
  if (best.exact) memo.note(room, best.weight);
  *widest = {best.weight, best.weight};
}

// Lowers the upper bounds in whole_ and after_ to the coarse table's, where that is lower; never
// below the lower bounds, which the table's answers cannot undercut either, as they bound the
// same best from above.
void PatternLp::lower_ceilings(const std::vector<RoomSupply>& rooms, std::int64_t size,
                               std::int64_t largest_room) {
  if (!ceiling_.build(weighed_, largest_room, CEILING_WORK)) return;
  const auto lower = [](Knapsack::Bounds& bounds, std::int64_t ceiling) {
    bounds.upper = std::max(bounds.lower, std::min(bounds.upper, ceiling));
  };
  for (std::size_t k = 0; k < rooms.size(); ++k) {
    lower(whole_[k], ceiling_.upper(rooms[k].room));
    if (rooms[k].room >= size) lower(after_[k], ceiling_.upper(rooms[k].room - size));
  }
}

bool PatternLp::proves_every_placement(const std::vector<SizeDemand>& sizes,
                                       const std::vector<RoomSupply>& rooms,
                                       const std::vector<std::int64_t>& weights, std::size_t first,
                                       HeldMemo& memo) {
  assert(first < sizes.size());
  sizes_ = &sizes;
  rooms_ = &rooms;
  weighed_.resize(sizes.size());
  WideInt items_weight = 0;  // of the items other than the one placed
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    assert(weights[i] >= 0 && weights[i] <= static_cast<std::int64_t>(WEIGHT_SCALE));
    const std::int32_t count = sizes[i].demand - (i == first ? 1 : 0);
    weighed_[i] = {sizes[i].size, count, weights[i]};
    items_weight += static_cast<WideInt>(weights[i]) * count;
  }
  const std::int64_t size = sizes[first].size;
  std::int64_t largest_room = 0;
  for (const RoomSupply& room : rooms) largest_room = std::max(largest_room, room.room);
  if (largest_room < size) return true;  // the item fits no room at all
  // What each class's room holds, whole and less the item's size where it fits; the node is
  // proved when the items outweigh what the rooms hold with the item placed where that loses least.
  whole_.clear();
  after_.clear();
  const bool tabled = table_answers(largest_room);
  last_check_table_work_ = tabled ? table_.work() : -1;
  if (tabled) {
    for (const RoomSupply& room : rooms) {
      const std::int64_t whole = table_.best(room.room, nullptr);
      whole_.push_back({whole, whole});
      const std::int64_t after = room.room >= size ? table_.best(room.room - size, nullptr) : 0;
      after_.push_back({after, after});
    }
  } else {
    // Without a table each room's best is a search. Bounds on them come first: the greedy and
    // fractional ones, then, where those leave the node open, the coarse table's from above, one
    // build for every room; a search then narrows the widest until the bounds decide. The answer
    // is always the one that searching every room would give, since each room's search answer
    // lies within its bounds.
    knapsack_.prepare(weighed_);
    memo.look_at(weighed_);
    for (const RoomSupply& room : rooms) {
      whole_.push_back(room_bounds(room.room, memo));
      after_.push_back(room.room >= size ? room_bounds(room.room - size, memo)
                                         : Knapsack::Bounds{});
    }
  }
  for (bool ceilings_lowered = tabled;;) {
    if (items_weight <= held_after_placing(rooms, size, false)) return false;
    if (items_weight > held_after_placing(rooms, size, true)) break;
    if (!ceilings_lowered) {
      ceilings_lowered = true;
      lower_ceilings(rooms, size, largest_room);
    } else {
      narrow_widest(rooms, size, memo);
    }
  }
#ifndef NDEBUG
  for (std::size_t k = 0; k < rooms.size(); ++k) {
    if (rooms[k].room < size) continue;
    std::vector<RoomSupply> after = rooms;
    --after[k].count;
    after.push_back({rooms[k].room - size, 1});
    assert(certificate_holds(weighed_, after));
  }
#endif
  return true;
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
  add_column(1.0);
  for (std::size_t k = 0; k < classes; ++k) column(0)[m + k] = -(*rooms_)[k].count;
  index_column(0);
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t surplus = add_column(0.0);
    column(surplus)[i] = -1.0;
    index_column(surplus);
  }
  for (std::size_t k = 0; k < classes; ++k) {
    const std::size_t slack = add_column(0.0);
    column(slack)[m + k] = 1.0;
    index_column(slack);
  }
  for (std::size_t r = m; r-- > 1;) {
    const std::size_t exchange = add_column(0.0);
    assert(exchange == exchange_column(r));
    column(exchange)[order_[r]] = -1.0;     // a place that the larger size held
    column(exchange)[order_[r - 1]] = 1.0;  // given to the next smaller one
    index_column(exchange);
  }
  structural_ = cost_.size();
  // Each size, largest first, goes whole into the room class where its pattern of as many as fit
  // raises the class's load per room least. The class loaded most per room then has t basic in
  // its row, and every other class its slack, so the start is feasible with t already near the
  // load the rooms can share, where all sizes in the largest rooms would start it at about the
  // number of rooms and leave the simplex to spread them one pivot at a time.
  std::vector<double> load(classes, 0.0);
  basic_.assign(rows_, 0);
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
    basic_[i] = add_pattern(best, take_);
  }
  std::size_t tight = 0;
  for (std::size_t k = 1; k < classes; ++k) {
    if (load[k] / (*rooms_)[k].count > load[tight] / (*rooms_)[tight].count) tight = k;
  }
  for (std::size_t k = 0; k < classes; ++k) basic_[m + k] = k == tight ? 0 : 1 + m + k;
  for (const std::size_t j : basic_) is_basic_[j] = 1;
  return true;
}

// Drops the oldest patterns that are not basic, keeping the first `kept` columns and at most
// `spare` non-basic patterns.
void PatternLp::compact(std::size_t kept, std::size_t spare) {
  std::vector<char> keep(cost_.size(), 0);
  for (std::size_t j = 0; j < kept && j < cost_.size(); ++j) keep[j] = 1;
  for (std::size_t j = cost_.size(); j-- > kept;) {
    if (is_basic_[j]) {
      keep[j] = 1;
    } else if (spare > 0) {
      keep[j] = 1;
      --spare;
    }
  }
  std::vector<std::size_t> moved(cost_.size(), cost_.size());
  std::size_t next = 0;
  std::size_t next_nonzero = 0;  // where the next kept column's entries go in nonzero_
  std::vector<char> basic(cost_.size(), 0);
  for (std::size_t j = 0; j < cost_.size(); ++j) {
    if (!keep[j]) continue;
    const std::size_t first = j == 0 ? 0 : nonzero_end_[j - 1];
    const std::size_t last = nonzero_end_[j];
    if (next != j) {
      std::copy_n(column(j), rows_, column(next));
      cost_[next] = cost_[j];
      std::copy(nonzero_.begin() + static_cast<std::ptrdiff_t>(first),
                nonzero_.begin() + static_cast<std::ptrdiff_t>(last),
                nonzero_.begin() + static_cast<std::ptrdiff_t>(next_nonzero));
    }
    next_nonzero += last - first;
    nonzero_end_[next] = next_nonzero;
    basic[next] = is_basic_[j];
    moved[j] = next++;
  }
  cost_.resize(next);
  columns_.resize(next * rows_);
  nonzero_.resize(next_nonzero);
  nonzero_end_.resize(next);
  is_basic_.assign(basic.begin(), basic.begin() + static_cast<std::ptrdiff_t>(next));
  for (std::size_t& j : basic_) j = moved[j];
}

// The non-basic column from `from` on with the most negative reduced cost, or with `first`, the
// first one with a negative reduced cost; {cost_.size(), 0} when none has one.
PatternLp::Candidate PatternLp::best_column(std::size_t from, const std::vector<double>& dual,
                                            bool first) {
  Candidate best{cost_.size(), -TOLERANCE};
  for (std::size_t j = from; j < cost_.size(); ++j) {
    if (is_basic_[j]) continue;
    const double reduced = reduced_cost(j, dual);
    if (reduced < best.reduced) {
      best = {j, reduced};
      if (first) break;
    }
  }
  if (best.column == cost_.size()) best.reduced = 0.0;
  return best;
}

// Column j's cost less its entries weighed by `dual`.
double PatternLp::reduced_cost(std::size_t j, const std::vector<double>& dual) const {
  double reduced = cost_[j];
  for (std::size_t e = j == 0 ? 0 : nonzero_end_[j - 1]; e < nonzero_end_[j]; ++e) {
    reduced -= dual[nonzero_[e].row] * nonzero_[e].value;
  }
  return reduced;
}

// The basic values afresh: the inverse times the demands (the room classes' rows ask for zero),
// none below `lowest`.
void PatternLp::set_values(double lowest) {
  const std::size_t n = rows_;
  const std::size_t m = sizes_->size();
  for (std::size_t r = 0; r < n; ++r) {
    double v = 0.0;
    for (std::size_t i = 0; i < m; ++i) v += inverse_[r * n + i] * rhs_[i];
    value_[r] = std::max(lowest, v);
  }
}

// work_ = the inverse times column q.
void PatternLp::transform(std::size_t q) {
  const std::size_t n = rows_;
  const std::size_t first = q == 0 ? 0 : nonzero_end_[q - 1];
  for (std::size_t r = 0; r < n; ++r) {
    double u = 0.0;
    for (std::size_t e = first; e < nonzero_end_[q]; ++e) {
      u += inverse_[r * n + nonzero_[e].row] * nonzero_[e].value;
    }
    work_[r] = u;
  }
}

// The duals of the current basis into `dual`; returns the basic solution's cost, t. Only t
// costs anything, so the duals are its row of the inverse.
double PatternLp::duals(std::vector<double>& dual) const {
  const std::size_t n = rows_;
  double objective = 0.0;
  std::fill(dual.begin(), dual.end(), 0.0);
  for (std::size_t r = 0; r < n; ++r) {
    if (cost_[basic_[r]] == 0.0) continue;
    objective += cost_[basic_[r]] * value_[r];
    for (std::size_t j = 0; j < n; ++j) dual[j] += cost_[basic_[r]] * inverse_[r * n + j];
  }
  return objective;
}

// Brings column q into a basis being built from unit columns, in place of the unit column of the
// row where q, times the inverse so far, is largest; leaves it out when it depends on the columns
// brought in before.
void PatternLp::crash(std::size_t q) {
  if (is_basic_[q]) return;
  transform(q);
  const std::size_t n = rows_;
  std::size_t best = n;
  double largest = 1e-7;
  for (std::size_t r = 0; r < n; ++r) {
    if (basic_[r] == 0 || basic_[r] > n) continue;  // not a surplus or slack any more
    if (std::fabs(work_[r]) > largest) {
      largest = std::fabs(work_[r]);
      best = r;
    }
  }
  if (best < n) pivot(best, q, false);
}

// Starts from the last LP's patterns: a basis of t, those of them and of the last LP's exchanges
// that are independent, then the patterns of start_basis() and the surpluses and slacks for the
// rows left. Where its solution is negative somewhere, the dual simplex takes it to a feasible
// one within `allowance` pivots. False when it does not: the basis is then start_basis()'s
// again, still to be inverted. *spent counts the pivots either way.
// Pre: start_basis() has run; the columns from `kept_from` on are the last LP's patterns.
bool PatternLp::warm_start(std::size_t kept_from, std::int64_t allowance, std::int64_t* spent) {
  const std::size_t n = rows_;
  const std::size_t m = sizes_->size();
  cold_basic_ = basic_;
  const std::size_t kept_to = cost_.size();
  // Columns 1..n are each size's surplus (-1) and each room class's slack (+1).
  std::fill(is_basic_.begin(), is_basic_.end(), 0);
  inverse_.assign(n * n, 0.0);
  for (std::size_t r = 0; r < n; ++r) {
    basic_[r] = 1 + r;
    is_basic_[1 + r] = 1;
    inverse_[r * n + r] = r < m ? -1.0 : 1.0;
  }
  const std::uint64_t pivots_before = pivots_;
  crash(0);
  for (std::size_t q = kept_from; q < kept_to; ++q) crash(q);
  // The last LP's exchanges, by the larger of their sizes; where this LP has that size, its own
  // exchange goes to the next smaller size here. A quarter of an LP's basis can be exchanges, and
  // leaving them out took the dual simplex half as many pivots again.
  for (const std::int64_t larger : kept_exchange_) {
    const std::size_t rank = size_rank(larger);
    if (rank == 0 || rank == m) continue;  // the smallest size, or none here
    crash(exchange_column(rank));
  }
  for (const std::size_t q : cold_basic_) {
    if (q >= structural_) crash(q);
  }
  pivots_ = pivots_before;  // building the basis is an inversion, not the simplex's progress
  set_values(-HUGE_VAL);
  if (!restore_feasibility(allowance, spent)) {
    std::fill(is_basic_.begin(), is_basic_.end(), 0);
    basic_ = cold_basic_;
    for (const std::size_t j : basic_) is_basic_[j] = 1;
    return false;
  }
  ++warm_starts_;
  for (double& v : value_) v = std::max(0.0, v);
  return true;
}

// The dual simplex, from a basis whose values may be negative: the most negative leaves, and the
// column whose reduced cost reaches zero first as the duals move enters. Columns that price out
// under the first duals stay out until the basis is feasible, so that those duals are feasible
// for the columns that may enter. False when the basis is not feasible within `allowance` pivots,
// or no column can enter; *spent counts the pivots either way.
bool PatternLp::restore_feasibility(std::int64_t allowance, std::int64_t* spent) {
  const std::size_t n = rows_;
  std::vector<double>& dual = dual_;
  dual.resize(n);
  duals(dual);
  left_out_.assign(cost_.size(), 0);
  for (std::size_t j = 0; j < cost_.size(); ++j) {
    if (!is_basic_[j]) left_out_[j] = reduced_cost(j, dual) < -TOLERANCE ? 1 : 0;
  }
  for (*spent = 0;; ++*spent) {
    tick(poll_);
    std::size_t leaving = n;
    double lowest = -NEGATIVE_MARGIN;
    for (std::size_t r = 0; r < n; ++r) {
      if (value_[r] < lowest) {
        lowest = value_[r];
        leaving = r;
      }
    }
    if (leaving == n) return true;
    if (*spent == allowance) return false;
    if (*spent > 0) duals(dual);
    // The leaving row of the inverse times each column: those below zero can enter. The one
    // whose reduced cost per unit of that reaches zero first keeps the duals feasible; among
    // ties, the largest entry is the steadiest pivot.
    const double* lead = &inverse_[leaving * n];
    std::size_t entering = cost_.size();
    double best_ratio = 0.0;
    double best_entry = 0.0;
    for (std::size_t j = 0; j < cost_.size(); ++j) {
      if (is_basic_[j] || left_out_[j]) continue;
      double entry = 0.0;
      double reduced = cost_[j];
      for (std::size_t e = j == 0 ? 0 : nonzero_end_[j - 1]; e < nonzero_end_[j]; ++e) {
        entry += lead[nonzero_[e].row] * nonzero_[e].value;
        reduced -= dual[nonzero_[e].row] * nonzero_[e].value;
      }
      if (entry >= -TOLERANCE) continue;
      const double ratio = std::max(0.0, reduced) / -entry;
      if (entering == cost_.size() || ratio < best_ratio - 1e-12 ||
          (ratio <= best_ratio + 1e-12 && -entry > best_entry)) {
        entering = j;
        best_ratio = ratio;
        best_entry = -entry;
      }
    }
    if (entering == cost_.size()) return false;  // no basis of these columns is feasible
    transform(entering);
    pivot(leaving, entering, false);
  }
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
    if (is_basic_[exchange_column(rank)]) kept_exchange_.push_back((*sizes_)[order_[rank]].size);
  }
  for (std::size_t j = structural_; j < cost_.size(); ++j) {
    if (!is_basic_[j]) continue;
    const double* col = column(j);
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
  rows_ = m + rooms.size();
  const std::size_t n = rows_;
  columns_.clear();
  cost_.clear();
  is_basic_.clear();
  nonzero_.clear();
  nonzero_end_.clear();
  best_weights_.assign(m, 0);
  best_ratio_ = 0.0;
  ran_out_ = false;
  rhs_.assign(n, 0.0);
  for (std::size_t i = 0; i < m; ++i) rhs_[i] = sizes[i].demand;
  value_.assign(n, 0.0);
  work_.resize(n);
  order_.resize(m);
  std::iota(order_.begin(), order_.end(), 0);
  std::sort(order_.begin(), order_.end(),
            [&](std::size_t a, std::size_t b) { return sizes[a].size < sizes[b].size; });
  if (!start_basis()) return false;
  const std::size_t kept_from = cost_.size();
  add_kept_patterns();
  const auto n_signed = static_cast<std::int64_t>(n);

  // The last LP's patterns, where this LP has their sizes, mostly make a basis close to its
  // optimum; reaching it from there takes half the pivots or fewer on the slow classes.
  std::int64_t first_step = 0;
  const bool warm = cost_.size() > kept_from &&
                    warm_start(kept_from, std::min(pivot_allowance, n_signed), &first_step);
  if (!warm && !refactor()) return false;  // start_basis()'s basis, numerically singular
  std::vector<double>& dual = dual_;
  dual.resize(n);
  std::int64_t degenerate = 0;
  const auto refactor_every = std::max<std::int64_t>(REFACTOR_EVERY, n_signed);
  // The warm start's basis was just inverted, and its few pivots of the dual simplex do not start
  // the count: counting them put an inversion into most LPs of triplets, which end within about a
  // hundred pivots, and made the warm start gain a third as much there.
  std::int64_t since_refactor = 0;
  for (std::int64_t step = first_step; step < pivot_allowance; ++step) {
    tick(poll_);
    const double objective = duals(dual);  // t: the LP's bound from above
    // The basic solution is feasible, so its t is reached: at most 1, and no proof can come.
    if (goal == Goal::proof_only && objective <= 1.0 - FITS_MARGIN) return false;
    // Entering column: the most negative reduced cost, or the first one during a degenerate run
    // (Bland's rule, which cannot cycle). The columns at hand, structural ones and patterns kept
    // from earlier rounds, come first; the knapsacks price new patterns, and check a proof, only
    // once none of those improves. Those duals are the best the columns at hand give, so the
    // closest to a proof. Pricing every 32 pivots as well adds, each time, a pattern per room
    // class from duals still far from optimal, which the simplex then pivots through: on 100
    // bins of different capacities the LPs take 1.6 times the pivots so.
    const bool bland = degenerate >= DEGENERATE_RUN;
    Candidate entering = best_column(0, dual, bland);
    if (entering.column == cost_.size()) {
      const std::size_t priced_from = cost_.size();
      if (certified(dual)) return true;
      // The weights' ratio bounds t from below: once it is as good as t, no pivot helps.
      if (best_ratio_ >= objective * (1.0 - 1e-9)) return false;
      entering = best_column(priced_from, dual, bland);
    }
    // Optimal. Above 1, the LP says the items do not fit, and only the rooms' searches that ran
    // out can have kept the last round's weights from proving it. (The return above needs no
    // such look: no weights' ratio exceeds t, which the ratio found has reached, below 1.)
    if (entering.column == cost_.size()) return objective > 1.0 && certified_at_last();

    transform(entering.column);
    std::size_t leaving = n;
    double ratio = 0.0;
    for (std::size_t r = 0; r < n; ++r) {
      if (work_[r] <= TOLERANCE) continue;
      const double t = value_[r] / work_[r];
      if (leaving == n || t < ratio - 1e-12 ||
          (t <= ratio + 1e-12 && basic_[r] < basic_[leaving])) {
        leaving = r;
        ratio = t;
      }
    }
    if (leaving == n) return false;  // cannot happen with a bounded objective; give up
    degenerate = ratio <= 1e-12 ? degenerate + 1 : 0;
    pivot(leaving, entering.column);
    if (++since_refactor == refactor_every) {
      since_refactor = 0;
      compact(structural_, n);
      if (!refactor()) return false;
    }
  }
  ran_out_ = true;
  return false;
}

}  // namespace binpack
