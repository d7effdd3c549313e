#include "solver/knapsack/knapsack.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <numeric>

namespace binpack {

// The entries from `from` on that fit `room` whole, in ratio order: their weight is added to
// `weight` and their sizes taken from `room`. Post: the first entry that does not fit whole, or
// the end; the fractional bound then takes of it as much as fits what is left.
const Knapsack::Entry* Knapsack::fill_whole(std::size_t from, std::int64_t& room,
                                            std::int64_t& weight) const {
  const Entry* const end = entries_.data() + entries_.size();
  const Entry* entry = entries_.data() + from;
  for (; entry != end && entry->count * entry->size <= room; ++entry) {
    weight += entry->count * entry->weight;
    room -= entry->count * entry->size;
  }
  return entry;
}

// The fractional bound of the entries from `from` on in `room`: whole classes in ratio order,
// then a fraction of the next one, rounded down, since every selection's weight is an integer.
// That class's whole items and the fraction weigh the same per unit of size, so one division of
// what is left gives both.
std::int64_t Knapsack::bound(std::size_t from, std::int64_t room) const {
  std::int64_t weight = 0;
  const Entry* partial = fill_whole(from, room, weight);
  if (partial == entries_.data() + entries_.size()) return weight;
  return weight + room * partial->weight / partial->size;
}

// Whether bound(from, room) is at most `limit`, with the fraction's term compared as a product:
// floor(room w / s) <= l exactly when room w < (l + 1) s, for l >= 0. The search asks this at
// every node, where a division is among the costliest of its steps.
bool Knapsack::bound_at_most(std::size_t from, std::int64_t room, std::int64_t limit) const {
  std::int64_t weight = 0;
  const Entry* partial = fill_whole(from, room, weight);
  limit -= weight;
  if (partial == entries_.data() + entries_.size() || limit < 0) return limit >= 0;
  return static_cast<WideInt>(room) * partial->weight <
         static_cast<WideInt>(limit + 1) * partial->size;
}

// Where no two of the entries from `from` on fit `room` together, the subtree's best is the
// heaviest one that fits alone. With weights nearly proportional to the sizes, the fractional
// bound fills every room exactly and prunes nothing there, and the subtree would otherwise be
// searched through every item that fits. The first heaviest in ratio order wins, as it would in
// the search. True when the room was so settled.
bool Knapsack::take_heaviest(std::size_t from, std::int64_t room, std::int64_t weight) {
  if (room / 2 >= smallest_from_[from]) return false;
  std::int64_t to_beat = best_weight_ - weight;  // >= 0: branch() has counted `weight` already
  const std::size_t heaviest = entries_.size() - from > SCAN_IN_RATIO_ORDER
                                   ? heaviest_by_size(from, room, to_beat)
                                   : heaviest_by_ratio(from, room, to_beat);
  if (heaviest != entries_.size()) {
    best_weight_ = weight + to_beat;
    best_taken_ = taken_;
    best_taken_[heaviest] = 1;
  }
  return true;
}

// In ratio order, through every entry left, until these scans in one search have cost about what
// indexing the search's last entries does; from then on, by that index. Post: the entry
// (entries_.size() when none) and its weight in `to_beat`.
std::size_t Knapsack::heaviest_by_ratio(std::size_t from, std::int64_t room,
                                        std::int64_t& to_beat) {
  if (!tail_indexed_) {
    scan_work_ += static_cast<std::int64_t>(entries_.size() - from);
    if (scan_work_ <= 2 * static_cast<std::int64_t>(prepared_.size()) + 64) {
      std::size_t heaviest = entries_.size();
      for (std::size_t e = from; e < entries_.size(); ++e) {
        if (entries_[e].size <= room && entries_[e].weight > to_beat) {
          heaviest = e;
          to_beat = entries_[e].weight;
        }
      }
      return heaviest;
    }
    index_tail();
  }
  return heaviest_in_tail(from, room, to_beat);
}

// Also notes, per prepared class, the one before it in prepare()'s order of the same weight.
void Knapsack::order_by_weight() {
  if (by_weight_ready_) return;
  by_weight_.resize(prepared_.size());
  std::iota(by_weight_.begin(), by_weight_.end(), 0U);
  std::stable_sort(by_weight_.begin(), by_weight_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return prepared_[a].weight > prepared_[b].weight;
  });
  prepared_twin_.assign(prepared_.size(), -1);
  for (std::size_t i = 1; i < by_weight_.size(); ++i) {
    if (prepared_[by_weight_[i]].weight == prepared_[by_weight_[i - 1]].weight) {
      prepared_twin_[by_weight_[i]] = static_cast<std::int32_t>(by_weight_[i - 1]);
    }
  }
  by_weight_ready_ = true;
}

void Knapsack::order_by_size() {
  if (by_size_ready_) return;
  by_size_.resize(prepared_.size());
  std::iota(by_size_.begin(), by_size_.end(), 0U);
  std::sort(by_size_.begin(), by_size_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return prepared_[a].size > prepared_[b].size;
  });
  size_by_size_.resize(by_size_.size());
  for (std::size_t i = 0; i < by_size_.size(); ++i) size_by_size_[i] = prepared_[by_size_[i]].size;
  by_size_ready_ = true;
}

// Pre: the search's entries_ and entry_of_ are set. Post: tail_indexed_, and the masks answer
// for every entry from tail_start_ on.
void Knapsack::index_tail() {
  order_by_size();
  order_by_weight();
  const std::size_t n = entries_.size();
  tail_start_ = n > SCAN_IN_RATIO_ORDER ? n - SCAN_IN_RATIO_ORDER : 0;
  const auto start = static_cast<std::int32_t>(tail_start_);
  // First each entry's own bit, then, once the sizes have taken theirs, the later entries' too.
  tail_from_.assign(n - tail_start_ + 1, 0);
  tail_entry_.clear();
  for (const std::uint32_t p : by_weight_) {
    if (entry_of_[p] < start) continue;
    tail_from_[static_cast<std::size_t>(entry_of_[p] - start)] = std::uint64_t{1}
                                                                 << tail_entry_.size();
    tail_entry_.push_back(static_cast<std::uint32_t>(entry_of_[p]));
  }
  tail_sizes_.clear();
  tail_fitting_.assign(1, 0);
  for (auto it = by_size_.rbegin(); it != by_size_.rend(); ++it) {
    if (entry_of_[*it] < start) continue;
    tail_sizes_.push_back(prepared_[*it].size);
    tail_fitting_.push_back(tail_fitting_.back() |
                            tail_from_[static_cast<std::size_t>(entry_of_[*it] - start)]);
  }
  for (std::size_t i = n - tail_start_; i-- > 0;) tail_from_[i] |= tail_from_[i + 1];
  tail_indexed_ = true;
}

// Pre: tail_indexed_ and from >= tail_start_. The same answer as the scan in ratio order: the
// heaviest entry from `from` on that fits, the earliest among equals, if it beats `to_beat`.
std::size_t Knapsack::heaviest_in_tail(std::size_t from, std::int64_t room,
                                       std::int64_t& to_beat) const {
  assert(tail_indexed_ && from >= tail_start_);
  const auto fitting = static_cast<std::size_t>(
      std::upper_bound(tail_sizes_.begin(), tail_sizes_.end(), room) - tail_sizes_.begin());
  const std::uint64_t open = tail_fitting_[fitting] & tail_from_[from - tail_start_];
  if (open == 0) return entries_.size();
  const std::size_t heaviest = tail_entry_[static_cast<std::size_t>(std::countr_zero(open))];
  if (entries_[heaviest].weight <= to_beat) return entries_.size();
  to_beat = entries_[heaviest].weight;
  return heaviest;
}

// Largest size first: the entry at `from` has the best ratio of the rest, so once it times a
// size is below the weight to beat, no entry of that size or less can beat it. Where weights
// follow the sizes, that comes after a few entries. Same post as heaviest_by_ratio().
std::size_t Knapsack::heaviest_by_size(std::size_t from, std::int64_t room, std::int64_t& to_beat) {
  order_by_size();
  const Entry& lead = entries_[from];
  const std::size_t none = entries_.size();
  std::size_t heaviest = none;
  // The first that fits, found among the sizes themselves, one load per halving.
  const auto too_large = std::partition_point(size_by_size_.begin(), size_by_size_.end(),
                                              [&](std::int64_t size) { return size > room; }) -
                         size_by_size_.begin();
  auto it = by_size_.begin() + too_large;
  for (; it != by_size_.end(); ++it) {
    const Entry& entry = prepared_[*it];
    if (static_cast<WideInt>(lead.weight) * entry.size <
        static_cast<WideInt>(to_beat) * lead.size) {
      break;
    }
    const std::int32_t e = entry_of_[*it];
    if (e < static_cast<std::int32_t>(from)) continue;
    const auto at = static_cast<std::size_t>(e);
    if (entry.weight > to_beat || (entry.weight == to_beat && heaviest != none && at < heaviest)) {
      heaviest = at;
      to_beat = entry.weight;
    }
  }
  return heaviest;
}

void Knapsack::branch(std::size_t from, std::int64_t room, std::int64_t weight) {
  if (weight > best_weight_) {
    best_weight_ = weight;
    best_taken_ = taken_;
  }
  if (from == entries_.size() || steps_left_ <= 0) return;
  if ((--steps_left_ & 63) == 0) tick(poll_);
  // Nothing left fits: the subtree holds what this node holds, counted above.
  if (room < smallest_from_[from]) return;
  // The fractional bound mostly prunes at once; the heaviest single item only where it does not.
  if (bound_at_most(from, room, best_weight_ - weight)) return;
  if (take_heaviest(from, room, weight)) return;
  const Entry& entry = entries_[from];
  // Of entries of equal weight, ratio order puts the smaller first. A selection that leaves an
  // item of the smaller one out and takes the larger one is no heavier than the selection with
  // the smaller item instead, which fits wherever it does, and which the search, taking as many
  // of each entry as fit first, meets earlier. So the larger one waits until the smaller is taken
  // whole: the answer and the selection stay the same, and where the weights come in a few
  // steps over many sizes, as near the LP's optimum, the search no longer goes through every
  // subset of the sizes of a step.
  const std::int32_t twin = same_weight_before_[from];
  if (twin >= 0 &&
      taken_[static_cast<std::size_t>(twin)] < entries_[static_cast<std::size_t>(twin)].count) {
    branch(from + 1, room, weight);
    return;
  }
  for (std::int64_t n = std::min<std::int64_t>(entry.count, room / entry.size); n >= 0; --n) {
    taken_[from] = static_cast<std::int32_t>(n);
    branch(from + 1, room - n * entry.size, weight + n * entry.weight);
    if (steps_left_ <= 0) break;
  }
  taken_[from] = 0;
}

Knapsack::Best Knapsack::best(const std::vector<KnapsackClass>& classes, std::int64_t room,
                              std::int64_t steps, std::vector<std::int32_t>* take) {
  prepare(classes);
  return best_prepared(room, steps, take);
}

Knapsack::Best Knapsack::best_prepared(std::int64_t room, std::int64_t steps,
                                       std::vector<std::int32_t>* take) {
  if (!pairs_.at_most_two(room)) return search_prepared(room, steps, take);
  const KnapsackPairs::Pair pair = pairs_.best(room);
  if (take != nullptr) {
    take->assign(prepared_classes_, 0);
    for (const std::int32_t p : {pair.first, pair.second}) {
      if (p >= 0) ++(*take)[static_cast<std::size_t>(prepared_[static_cast<std::size_t>(p)].index)];
    }
  }
  return {pair.weight, true, pair.weight};
}

Knapsack::Best Knapsack::search_prepared(std::int64_t room, std::int64_t steps,
                                         std::vector<std::int32_t>* take) {
  entries_.clear();
  smallest_from_.clear();
  same_weight_before_.clear();
  order_by_weight();
  entry_of_.resize(prepared_.size());
  for (std::size_t p = 0; p < prepared_.size(); ++p) {
    const bool fits = prepared_[p].size <= room;
    entry_of_[p] = fits ? static_cast<std::int32_t>(entries_.size()) : -1;
    if (!fits) continue;
    entries_.push_back(prepared_[p]);
    const std::int32_t twin = prepared_twin_[p];
    same_weight_before_.push_back(twin >= 0 ? entry_of_[static_cast<std::size_t>(twin)] : -1);
    // The smallest prepared size from here on fits too, as this one does, so it is also the
    // smallest among the entries from here on.
    smallest_from_.push_back(prepared_smallest_from_[p]);
  }
  const Best best = search(room, steps);
  if (take != nullptr) {
    take->assign(prepared_classes_, 0);
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      (*take)[static_cast<std::size_t>(entries_[e].index)] = best_taken_[e];
    }
  }
  return best;
}

Knapsack::Best Knapsack::search(std::int64_t room, std::int64_t steps) {
  taken_.assign(entries_.size(), 0);
  best_taken_.assign(entries_.size(), 0);
  best_weight_ = 0;
  steps_left_ = steps;
  tail_indexed_ = false;
  scan_work_ = 0;
  // Where no two items fit together, the root settles the room exactly in one step, so a search
  // that runs out was past that case and its root's fractional bound is the one that applies.
  const std::int64_t root_bound = bound(0, room);
  branch(0, room, 0);
  Best best{best_weight_, steps_left_ > 0, best_weight_};
  if (!best.exact) best.weight = std::max(root_bound, best_weight_);
  return best;
}

// Best weight per unit of size first; compared as cross products, exactly. Sizes are distinct
// among the classes, so the order is total, and a subset of the classes keeps it.
void Knapsack::order(std::vector<Entry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const WideInt left = static_cast<WideInt>(a.weight) * b.size;
    const WideInt right = static_cast<WideInt>(b.weight) * a.size;
    return left != right ? left > right : a.size < b.size;
  });
}

void Knapsack::prepare(const std::vector<KnapsackClass>& classes) {
  prepared_.clear();
  prepared_classes_ = classes.size();
  for (std::size_t c = 0; c < classes.size(); ++c) {
    const KnapsackClass& k = classes[c];
    assert(k.size > 0 && k.count >= 0 && k.weight >= 0);
    if (k.weight > 0 && k.count > 0) {
      prepared_.push_back({k.size, k.weight, k.count, static_cast<std::int32_t>(c)});
    }
  }
  order(prepared_);
  pairs_.clear();
  for (const Entry& entry : prepared_) pairs_.add({entry.size, entry.count, entry.weight});
  prepared_smallest_from_.resize(prepared_.size());
  for (std::size_t e = prepared_.size(); e-- > 0;) {
    prepared_smallest_from_[e] = e + 1 < prepared_.size()
                                     ? std::min(prepared_[e].size, prepared_smallest_from_[e + 1])
                                     : prepared_[e].size;
  }
  by_size_ready_ = false;  // ordered when a search first needs it
  by_weight_ready_ = false;
}

// The classes that fit the room, in prepare()'s order, are the entries best() would search: the
// upper bound is its root's bound, and the lower one the selection that takes each class as
// often as it still fits, in turn.
Knapsack::Bounds Knapsack::bounds(std::int64_t room) const {
  Bounds out;
  std::int64_t left = room;  // what the greedy selection leaves
  bool fraction_taken = false;
  for (std::size_t e = 0; e < prepared_.size(); ++e) {
    const Entry& entry = prepared_[e];
    if (entry.size > room) continue;
    // Once the fraction is taken only the greedy selection goes on, and nothing from here on
    // fits what it leaves.
    if (fraction_taken && left < prepared_smallest_from_[e]) break;
    const std::int64_t whole = entry.count * entry.size <= left
                                   ? entry.count
                                   : (entry.size > left ? 0 : left / entry.size);
    if (!fraction_taken && whole < entry.count) {
      out.upper = out.lower + whole * entry.weight +
                  (left - whole * entry.size) * entry.weight / entry.size;
      fraction_taken = true;
    }
    out.lower += whole * entry.weight;
    left -= whole * entry.size;
  }
  if (!fraction_taken) out.upper = out.lower;
  return out;
}

}  // namespace binpack
