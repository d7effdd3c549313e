// Dual feasible functions: for a nondecreasing f that is superadditive on [0, C] (f(a) + f(b) <=
// f(a + b) whenever a + b <= C), the items a room r <= C holds weigh at most f(r) in total, so
// sum f(size) > sum f(room) proves that the items do not fit. Two families, in integers:
//   - f(x) = C above C - l, x from l to C - l, 0 below l, for 1 <= l <= C / 2: large items count
//     as a whole room, small ones as nothing (the bound of Martello and Toth, rooms of any size);
//   - f(x) = k x where C divides (k + 1) x, else floor((k + 1) x / C) C, for k = 1 .. 4 (Fekete
//     and Schepers): sizes rounded down to multiples of C / (k + 1).
// C is the largest room. Run once per exact search on the whole prefix, and at nodes with few
// items and rooms.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <vector>

#include "solver/base/knobs.h"
#include "solver/bounds/refuter.h"
#include "solver/node/prefix_sizes.h"

namespace binpack {

namespace {

// Values in non-increasing order with their running sums, for sums over ranges of values.
struct SortedValues {
  const std::int32_t* value = nullptr;
  std::int32_t count = 0;
  const std::int64_t* sum = nullptr;  // sum[i]: value[0] + ... + value[i-1]

  // How many values are greater than x.
  std::int32_t above(std::int64_t x) const {
    return static_cast<std::int32_t>(
        std::lower_bound(value, value + count, x, std::greater<std::int64_t>()) - value);
  }
  // Sum of f_l over the values, with C the largest room.
  std::int64_t weight(std::int64_t capacity, std::int64_t l) const {
    const std::int32_t whole = above(capacity - l);  // counted as a whole room
    const std::int32_t kept = above(l - 1);          // counted at their size, past the whole ones
    return capacity * whole + (sum[kept] - sum[whole]);
  }
};

// Whether the roundings' totals over these many items and rooms, each at most `capacity`, could
// overflow.
bool rounding_overflows(std::int32_t item_count, std::int32_t room_count, std::int64_t capacity) {
  return (static_cast<double>(item_count) + room_count) * (knobs::DFF_ROUNDING_KS + 1) *
             static_cast<double>(capacity) >
         knobs::DFF_SUM_MOST;
}

std::int64_t rounded(std::int64_t x, std::int64_t capacity, std::int64_t k) {
  const std::int64_t scaled = (k + 1) * x;
  return scaled % capacity == 0 ? k * x : scaled / capacity * capacity;
}

// The k-th rounding's total over `count` values, with C the largest room.
std::int64_t rounded_total(const std::int32_t* value, std::int32_t count, std::int64_t capacity,
                           std::int64_t k) {
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < count; ++i) total += rounded(value[i], capacity, k);
  return total;
}

// sum[0] = 0 and sum[i + 1] = sum[i] + value[i], for `count` values.
void running_sums(const std::int32_t* value, std::int32_t count, std::int64_t* sum) {
  sum[0] = 0;
  for (std::int32_t i = 0; i < count; ++i) sum[i + 1] = sum[i] + value[i];
}

// For each rounding k, running sums of a sequence's rounded values: total(k, i) over its first i.
class RoundedSums {
 public:
  void clear() {
    for (std::vector<std::int64_t>& sum : sums_) sum.assign(1, 0);
    summed_ = 0;
  }
  // Forgets the sums past the first `count` values.
  void keep(std::int32_t count) { summed_ = std::min(summed_, count); }
  // Extends the sums to the first `count` values, with C the largest room. Pre: their totals
  // cannot overflow.
  void extend(const std::int32_t* value, std::int32_t count, std::int64_t capacity) {
    for (std::int64_t k = 1; k <= knobs::DFF_ROUNDING_KS; ++k) {
      std::vector<std::int64_t>& sum = sums_[static_cast<std::size_t>(k - 1)];
      if (sum.size() <= static_cast<std::size_t>(count)) {
        sum.resize(std::max(static_cast<std::size_t>(count) + 1, 2 * sum.size()));
      }
      for (std::int32_t i = summed_; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        sum[at + 1] = sum[at] + rounded(value[i], capacity, k);
      }
    }
    summed_ = std::max(summed_, count);
  }
  // Pre: count <= what the sums were extended to and kept.
  std::int64_t total(std::int64_t k, std::int32_t count) const {
    return sums_[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(count)];
  }

 private:
  std::array<std::vector<std::int64_t>, knobs::DFF_ROUNDING_KS> sums_;
  std::int32_t summed_ = 0;  // total(k, i) is correct for i <= summed_
};

class DualFeasible final : public NodeRefuter {
 public:
  explicit DualFeasible(std::int32_t prefix_counts_min) : prefix_counts_min_(prefix_counts_min) {}
  Refuter id() const override { return Refuter::dual_feasible; }
  unsigned stages() const override { return PREFIX_PROBE | EVERY_NODE; }

  void start_run(const PackingState& state) override {
    rooms_.assign(static_cast<std::size_t>(state.bin_count), 0);
    room_sums_.assign(static_cast<std::size_t>(state.bin_count) + 1, 0);
    // The probe's rooms are the capacities: sorted, summed and rounded once per run, so that a
    // long run of drops, each probed, does not sort every bin again.
    capacities_ = state.bin_room;
    std::sort(capacities_.begin(), capacities_.end(), std::greater<>());
    const std::size_t bins = capacities_.size();
    capacity_sums_.resize(bins + 1);
    running_sums(capacities_.data(), static_cast<std::int32_t>(bins), capacity_sums_.data());
    // The rounded sums only where they cannot overflow; a probe that could use them then would
    // not round anyway.
    const std::int64_t largest = capacities_.front();
    capacity_rounded_.clear();
    capacities_rounded_ = !rounding_overflows(0, static_cast<std::int32_t>(bins), largest);
    if (capacities_rounded_) {
      capacity_rounded_.extend(capacities_.data(), static_cast<std::int32_t>(bins), largest);
    }
    prefix_rounded_.clear();
    run_sizes_ = &state.item_size;
    prefix_counts_ = {};
  }

  bool refutes(SearchNode& node) override {
    const std::int32_t item_count = node.items_left();
    if (item_count == 0) return false;
    if (node.whole_prefix()) return prefix_refuted(node);
    const std::int32_t* sizes = node.sorted_sizes();
    if (sizes == nullptr) return false;
    // The rooms: cut to their worth where a node has them, else as they stand.
    std::int32_t room_count = 0;
    const NodeRooms& usable = node.usable();
    if (usable.complete) {
      // Where rooms are kept per bin, every bin counts, not only those worth something: with
      // that many bins the rounding at nodes costs more than it closes.
      const std::int32_t counted = usable.cut ? node.rooms().bin_count : usable.count;
      if (counted > knobs::DFF_NODE_ROOMS_MAX) return false;
      room_count = usable.count;
      std::copy_n(usable.room, room_count, rooms_.begin());
    } else {
      const RoomView& view = node.rooms();
      if (view.bin_count > knobs::DFF_NODE_ROOMS_MAX) return false;
      for (std::int32_t b = 0; b < view.bin_count; ++b) {
        if (view.room[b] >= node.smallest()) {
          rooms_[static_cast<std::size_t>(room_count++)] = view.room[b];
        }
      }
    }
    if (room_count == 0) return true;
    std::sort(rooms_.begin(), rooms_.begin() + room_count, std::greater<>());
    running_sums(rooms_.data(), room_count, room_sums_.data());
    const SortedValues rooms{rooms_.data(), room_count, room_sums_.data()};
    return weights_refute(
        sizes, item_count, rooms, false,
        [sizes, item_count, &rooms](std::int64_t k) {
          return rounded_total(sizes, item_count, rooms.value[0], k);
        },
        [this, room_count](std::int64_t k) {
          return rounded_total(rooms_.data(), room_count, rooms_[0], k);
        });
  }

  void start_attempt(const PackingState&, std::int32_t changed_from) override {
    prefix_rounded_.keep(changed_from);
    for (PrefixSizes& counts : prefix_counts_) counts.changed_from(changed_from);
  }

 private:
  // The whole prefix against the empty bins. Where every item is over half the largest bin, no
  // threshold applies and only the roundings are left, whose totals over the prefix are running
  // sums kept across drops; a long prefix's sizes are counted per distinct size, also across
  // drops, for the thresholds. Either way a long run of drops settled here reads each item about
  // once, not the whole prefix at every attempt. Other prefixes are sorted afresh.
  bool prefix_refuted(const SearchNode& node) {
    const std::int32_t item_count = node.items_left();
    const std::int64_t capacity = capacities_.front();
    if (node.largest() > capacity) return true;
    // The rooms are the capacities that can take the smallest item, a prefix of the sorted ones.
    const auto room_count =
        static_cast<std::int32_t>(std::upper_bound(capacities_.begin(), capacities_.end(),
                                                   node.smallest(), std::greater<>()) -
                                  capacities_.begin());
    if (room_count == 0) return true;
    const SortedValues rooms{capacities_.data(), room_count, capacity_sums_.data()};
    const auto room_rounded = [this, room_count](std::int64_t k) {
      return capacities_rounded_
                 ? capacity_rounded_.total(k, room_count)
                 : rounded_total(capacities_.data(), room_count, capacities_.front(), k);
    };
    // The items' side of the roundings, from running sums kept across drops; without them (where
    // the totals could overflow) rounds_refute() proves nothing and never asks.
    if (!rounding_overflows(item_count, room_count, capacity)) {
      prefix_rounded_.extend(node.sizes(), item_count, capacity);
    }
    const auto item_rounded = [this, item_count](std::int64_t k) {
      return prefix_rounded_.total(k, item_count);
    };
    const auto roundings_refute = [&]() {
      return rounds_refute(item_count, room_count, capacity, item_rounded, room_rounded);
    };
    // The roundings first: their sums are kept across drops, so they cost O(1) here, while the
    // thresholds need the prefix counted or sorted. In a long run of drops that each bring a small
    // item into a prefix of items over half a bin, they prove every attempt, and sorting the
    // prefix first at each one would make the run quadratic.
    if (roundings_refute()) return true;
    if (node.smallest() > capacity / 2) return false;  // no threshold applies
    if (PrefixSizes* counts = prefix_counts(item_count, capacity)) {
      counts->sync(node.sizes(), item_count);
      for (std::int32_t r = counts->rank_above(capacity / 2); r < counts->distinct(); ++r) {
        if (counts->count_of(r) == 0) continue;
        const std::int64_t l = counts->size_of(r);
        const std::int64_t weight =
            capacity * counts->count_above(capacity - l) + counts->sum_between(l, capacity - l);
        if (weight > rooms.weight(capacity, l)) return true;
      }
      return false;
    }
    // The whole prefix, in search order: sorted unless drops have moved items, else a sorted
    // copy.
    const std::int32_t* sizes = node.sorted_sizes() != nullptr ? node.sorted_sizes() : node.sizes();
    if (!std::is_sorted(sizes, sizes + item_count, std::greater<>())) {
      sizes_.assign(sizes, sizes + item_count);
      std::sort(sizes_.begin(), sizes_.end(), std::greater<>());
      sizes = sizes_.data();
    }
    return weights_refute(sizes, item_count, rooms, true, item_rounded, room_rounded);
  }

  // The counted sizes for a probe of `item_count` items, or null where sorting the prefix costs
  // less: a short prefix, or one with many distinct sizes of at most half the largest bin, each a
  // threshold to weigh. Of the two kept (a try and a probe of one attempt ask about different
  // lengths), the one closer to `item_count`.
  PrefixSizes* prefix_counts(std::int32_t item_count, std::int64_t capacity) {
    if (item_count < prefix_counts_min_) return nullptr;
    if (!prefix_counts_[0].ready()) {
      prefix_counts_[0].reset(*run_sizes_);
      prefix_counts_[1] = prefix_counts_[0];
    }
    const PrefixSizes& any = prefix_counts_[0];
    if (prefix_counts_min_ > 0 && any.distinct() - any.rank_above(capacity / 2) >
                                      item_count / knobs::DFF_THRESHOLDS_PER_ITEM) {
      return nullptr;
    }
    const auto distance = [item_count](const PrefixSizes& counts) {
      return std::abs(static_cast<std::int64_t>(counts.length()) - item_count);
    };
    return distance(prefix_counts_[0]) <= distance(prefix_counts_[1]) ? &prefix_counts_[0]
                                                                      : &prefix_counts_[1];
  }

  // Whether the functions prove that `sizes` (item_count of them, non-increasing) do not fit
  // `rooms` (non-empty, non-increasing): every threshold when `all_thresholds`, else the first
  // few; `room_rounded(k)` is the rooms' weight under the k-th rounding.
  template <typename ItemRounded, typename RoomRounded>
  bool weights_refute(const std::int32_t* sizes, std::int32_t item_count, const SortedValues& rooms,
                      bool all_thresholds, ItemRounded item_rounded, RoomRounded room_rounded) {
    const std::int64_t capacity = rooms.value[0];
    if (sizes[0] > capacity) return true;
    item_sums_.resize(static_cast<std::size_t>(item_count) + 1);
    running_sums(sizes, item_count, item_sums_.data());
    const SortedValues items{sizes, item_count, item_sums_.data()};

    // Thresholds: the distinct sizes up to C / 2, largest first.
    std::int32_t tried = 0;
    for (std::int32_t i = items.above(capacity / 2); i < item_count; ++i) {
      if (i > 0 && sizes[i] == sizes[i - 1]) continue;
      if (!all_thresholds && ++tried > knobs::DFF_NODE_THRESHOLDS) break;
      if (items.weight(capacity, sizes[i]) > rooms.weight(capacity, sizes[i])) return true;
    }

    return rounds_refute(item_count, rooms.count, capacity, item_rounded, room_rounded);
  }

  // Whether a rounding proves that the items do not fit, where the weights cannot overflow;
  // `item_rounded(k)` and `room_rounded(k)` are the two sides' weights under the k-th rounding.
  template <typename ItemRounded, typename RoomRounded>
  static bool rounds_refute(std::int32_t item_count, std::int32_t room_count, std::int64_t capacity,
                            ItemRounded item_rounded, RoomRounded room_rounded) {
    if (rounding_overflows(item_count, room_count, capacity)) return false;
    for (std::int64_t k = 1; k <= knobs::DFF_ROUNDING_KS; ++k) {
      if (item_rounded(k) > room_rounded(k)) return true;
    }
    return false;
  }

  std::vector<std::int32_t> sizes_;      // scratch: the prefix's sizes, sorted
  std::vector<std::int64_t> item_sums_;  // scratch: running sums of the sorted sizes
  std::vector<std::int32_t> rooms_;      // scratch: the rooms, sorted
  std::vector<std::int64_t> room_sums_;  // scratch: their running sums
  // Per run: the capacities, non-increasing, their running sums, and where they cannot overflow
  // their rounded running sums (the largest capacity as C).
  std::vector<std::int32_t> capacities_;
  std::vector<std::int64_t> capacity_sums_;
  RoundedSums capacity_rounded_;
  bool capacities_rounded_ = false;
  // Per run, across drops: the rounded running sums of the sizes in search order, extended only
  // as far as probes reach, and only over prefixes whose sizes are at most the largest capacity.
  RoundedSums prefix_rounded_;
  // Per run, across drops: the probed prefixes' sizes counted per distinct size, built from every
  // size of the run when a long prefix first needs them.
  std::int32_t prefix_counts_min_;
  const std::vector<std::int32_t>* run_sizes_ = nullptr;
  std::array<PrefixSizes, 2> prefix_counts_;
};

}  // namespace

std::unique_ptr<NodeRefuter> make_dual_feasible_refuter(const SearchPatience& patience) {
  return std::make_unique<DualFeasible>(patience.prefix_counts_min);
}

}  // namespace binpack
