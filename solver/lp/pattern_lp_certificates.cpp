#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>
#include <utility>

#include "solver/base/knobs.h"
#include "solver/base/vector_kernels.h"
#include "solver/lp/pattern_lp.h"

namespace binpack {

namespace {

// Debug check of a certificate, by a routine independent of the knapsack's branch and bound: a
// dynamic program over the room in units of the sizes' divisor, one item at a time. Rooms too
// large for it are taken as proved.
[[maybe_unused]] bool certificate_holds(const std::vector<KnapsackClass>& weighed,
                                        const std::vector<RoomSupply>& rooms) {
  std::int64_t unit = 0;
  WideInt items = 0;
  for (const KnapsackClass& c : weighed) {
    unit = std::gcd(unit, c.size);
    items += static_cast<WideInt>(c.weight) * c.count;
  }
  WideInt held = 0;
  for (const RoomSupply& room : rooms) {
    const std::int64_t units = room.room / unit;
    if (units > knobs::CERTIFICATE_CHECK_UNITS_MAX) return true;
    std::vector<std::int64_t> best(static_cast<std::size_t>(units) + 1, 0);
    std::vector<std::int64_t> next(best.size());
    for (const KnapsackClass& c : weighed) {
      const auto step = static_cast<std::size_t>(c.size / unit);
      const auto most = std::min<std::int64_t>(c.count, units / (c.size / unit));
      for (std::int64_t n = 0; n < most; ++n) {
        std::copy_n(best.begin(), step, next.begin());
        knapsack_step(best.data(), next.data(), step, best.size(), step, c.weight);
        best.swap(next);
      }
    }
    held += static_cast<WideInt>(best.back()) * room.count;
  }
  return items > held;
}

}  // namespace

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
  const double scale = knobs::WEIGHT_SCALE / largest;
  weighed_.resize(m);
  for (std::size_t i = 0; i < m; ++i) {
    const double pi = std::clamp(dual[i] * scale, 0.0, knobs::WEIGHT_SCALE);
    const auto weight = static_cast<std::int64_t>(std::floor(pi));
    weighed_[i] = {(*sizes_)[i].size, (*sizes_)[i].demand, weight};
    items_weight_ += static_cast<WideInt>(weight) * (*sizes_)[i].demand;
  }
  rooms_weight_ = narrow_held(items_weight_, held_weight(&dual, knobs::KNAPSACK_STEPS_FIRST),
                              knobs::KNAPSACK_STEPS);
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
  rooms_weight_ = narrow_held(items_weight_, rooms_weight_, knobs::KNAPSACK_STEPS_LAST);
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
    if (priced > knobs::TOLERANCE) add_pattern(k, take_);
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
  return weighed >= knobs::TABLE_SIZES_MIN &&
         table_.build(weighed_, largest_room, knobs::TABLE_WORK);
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
    assert(weights[i] >= 0 && weights[i] <= static_cast<std::int64_t>(knobs::WEIGHT_SCALE));
    weighed_[i] = {sizes[i].size, sizes[i].demand, weights[i]};
    items_weight += static_cast<WideInt>(weights[i]) * sizes[i].demand;
  }
  if (items_weight <= 0 || items_weight <= held_weight(nullptr, knobs::KNAPSACK_STEPS)) {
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

// Bounds on what `room` holds under weighed_: the answer that a neighbour's check noted, or the
// exact answer where the room holds at most two items, which costs about what the bounds do; or
// else the knapsack's bounds without a search, lowered by what a check above noted. Pre:
// knapsack_ is prepared, and `memo` has looked at, weighed_.
Knapsack::Bounds PatternLp::room_bounds(std::int64_t room, const HeldMemo& memo) {
  const std::int64_t exact = memo.exact(room);
  if (exact >= 0) {
    assert(knapsack_.bounds(room).lower <= exact && exact <= knapsack_.bounds(room).upper);
    return {exact, exact};
  }
  if (knapsack_.holds_at_most_two(room)) {
    const std::int64_t best = knapsack_.best_prepared(room, knobs::KNAPSACK_STEPS).weight;
    return {best, best};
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
  const Knapsack::Best best = knapsack_.best_prepared(room, knobs::KNAPSACK_STEPS);
  if (best.exact) memo.note(room, best.weight);
  *widest = {best.weight, best.weight};
}

// Lowers the upper bounds in whole_ and after_ to the coarse table's, where that is lower; never
// below the lower bounds, which the table's answers cannot undercut either, as they bound the
// same best from above.
void PatternLp::lower_ceilings(const std::vector<RoomSupply>& rooms, std::int64_t size,
                               std::int64_t largest_room) {
  if (!ceiling_.build(weighed_, largest_room, knobs::CEILING_WORK)) return;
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
    assert(weights[i] >= 0 && weights[i] <= static_cast<std::int64_t>(knobs::WEIGHT_SCALE));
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

}  // namespace binpack
