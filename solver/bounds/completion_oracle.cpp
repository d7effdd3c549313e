#include "solver/bounds/completion_oracle.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <numeric>
#include <utility>

#include "solver/base/hash_mix.h"
#include "solver/node/subset_sums.h"

namespace binpack {

namespace {

using Mask = CompletionOracle::Mask;

// The index of the lowest item in a non-empty set.
std::int32_t lowest(Mask mask) {
  const auto low = static_cast<std::uint64_t>(mask);
  return low != 0 ? std::countr_zero(low)
                  : 64 + std::countr_zero(static_cast<std::uint64_t>(mask >> 64));
}

// The index of the highest item in a non-empty set.
std::int32_t highest(Mask mask) {
  const auto high = static_cast<std::uint64_t>(mask >> 64);
  return high != 0 ? 127 - std::countl_zero(high)
                   : 63 - std::countl_zero(static_cast<std::uint64_t>(mask));
}

std::int64_t total_of(const std::int32_t* sizes, Mask mask) {
  std::int64_t total = 0;
  for (; mask != 0; mask &= mask - 1) total += sizes[lowest(mask)];
  return total;
}

std::size_t slot_of(Mask items, std::int32_t rooms) {
  const std::uint64_t low = hash_mix(static_cast<std::uint64_t>(items));
  const std::uint64_t high = hash_mix(low ^ static_cast<std::uint64_t>(items >> 64));
  return static_cast<std::size_t>(hash_mix(high ^ static_cast<std::uint32_t>(rooms)));
}

}  // namespace

bool CompletionOracle::known_to_fail(Mask items, std::int32_t rooms) const {
  const std::size_t home = slot_of(items, rooms);
  for (std::size_t k = 0; k < FAILED_PROBES; ++k) {
    const Failed& f = failed_[(home + k) & (failed_.size() - 1)];
    if (f.epoch == epoch_ && f.items == items && f.rooms == rooms) return true;
  }
  return false;
}

void CompletionOracle::note_failure(Mask items, std::int32_t rooms) {
  const std::size_t home = slot_of(items, rooms);
  std::size_t at = home & (failed_.size() - 1);
  for (std::size_t k = 0; k < FAILED_PROBES; ++k) {
    const std::size_t slot = (home + k) & (failed_.size() - 1);
    if (failed_[slot].epoch != epoch_) {
      at = slot;
      break;
    }
  }
  failed_[at] = {items, rooms, epoch_};
}

CompletionOracle::Verdict CompletionOracle::decide(const std::int32_t* sizes,
                                                   std::int32_t item_count,
                                                   const std::int32_t* rooms,
                                                   std::int32_t room_count, std::int64_t limit) {
  sizes_ = sizes;
  item_count_ = item_count;
  limit_ = limit;
  steps_left_ = limit;
  out_of_steps_ = false;
  const std::size_t slots = std::bit_ceil(static_cast<std::size_t>(
      std::clamp<std::int64_t>(limit, FAILED_SLOTS_MIN, FAILED_SLOTS_MAX)));
  if (failed_.size() < slots) failed_.resize(slots);  // the old entries are stale now anyway
  if (++epoch_ == 0) {  // after 2^32 questions old entries could come back to life
    std::fill(failed_.begin(), failed_.end(), Failed{});
    epoch_ = 1;
  }
  unit_ = 0;
  for (std::int32_t i = 0; i < item_count; ++i) unit_ = std::gcd(unit_, sizes[i]);
  const Mask all = item_count == MAX_ITEMS ? ~Mask{0} : (Mask{1} << item_count) - 1;
  assert(item_count <= MAX_ITEMS && room_count <= MAX_ROOMS);
  std::array<std::int32_t, MAX_ROOMS> sorted{};
  std::copy_n(rooms, room_count, sorted.begin());
  // Insertion sort: at most MAX_ROOMS values.
  for (std::int32_t i = 1; i < room_count; ++i) {
    for (std::int32_t j = i; j > 0 && sorted[j - 1] > sorted[j]; --j)
      std::swap(sorted[j - 1], sorted[j]);
  }
  const bool answer = fits(all, total_of(sizes, all), sorted.data(), room_count);
  if (answer) return Verdict::fits;
  return out_of_steps_ ? Verdict::unknown : Verdict::does_not_fit;
}

// `rooms` ascending. Fills the smallest room first: it has the fewest ways to be filled.
bool CompletionOracle::fits(Mask items, std::int64_t items_total, std::int32_t* rooms,
                            std::int32_t room_count) {
  if (items == 0) return true;
  std::int64_t room_total = 0;
  for (std::int32_t r = 0; r < room_count; ++r) room_total += rooms[r];
  if (items_total > room_total) return false;
  if (room_count == 1) return true;
  if (room_count == 2) return two_rooms_fit(items, items_total, rooms[1], rooms[0]);
  if (known_to_fail(items, room_count)) return false;
  // The smallest room may waste no more than the spare room of all the rooms together.
  const std::int64_t spare = room_total - items_total;
  const std::int64_t high = rooms[0];
  const std::int64_t low = std::max<std::int64_t>(0, high - spare);
  if (fill_room(items, items_total, rooms, room_count, 0, 0, 0, low, high, items_total)) {
    return true;
  }
  if (!out_of_steps_) note_failure(items, room_count);
  return false;
}

// Chooses, among the items at index `from` and later, what joins `chosen` in the smallest room;
// `left_total` is the total of the items still to decide on.
bool CompletionOracle::fill_room(Mask items, std::int64_t items_total, std::int32_t* rooms,
                                 std::int32_t room_count, std::int32_t from, Mask chosen,
                                 std::int64_t chosen_total, std::int64_t low, std::int64_t high,
                                 std::int64_t left_total) {
  if ((steps_left_ & 63) == 0) tick(poll_);
  if (--steps_left_ < 0) {
    out_of_steps_ = true;
    return false;
  }
  if (chosen_total + left_total < low) return false;
  if (chosen_total >= low) {
    const Mask others = items & ~chosen;
    if (dominated(others, chosen, high - chosen_total)) {
      ++dominated_fillings_;
    } else {
      // The room is full enough: the rest must fit the other rooms.
      if (fits(others, items_total - chosen_total, rooms + 1, room_count - 1)) {
        return true;
      }
      if (out_of_steps_) return false;
    }
  }
  // Only the items still open, from `from` on.
  for (Mask rest = from == MAX_ITEMS ? Mask{0} : items >> from << from; rest != 0;
       rest &= rest - 1) {
    const std::int32_t i = lowest(rest);
    const Mask bit = Mask{1} << i;
    left_total -= sizes_[i];
    // Every item looked at is work, not only every subset tried: with a hundred items most of
    // the work is here.
    if (--steps_left_ < 0) {
      out_of_steps_ = true;
      return false;
    }
    if (chosen_total + sizes_[i] > high) continue;
    // Equal sizes are interchangeable: skip an item equal to one just passed over.
    if (i > from && sizes_[i] == sizes_[i - 1] && (items & (bit >> 1)) != 0) continue;
    if (fill_room(items, items_total, rooms, room_count, i + 1, chosen | bit,
                  chosen_total + sizes_[i], low, high, left_total)) {
      return true;
    }
    if (out_of_steps_) return false;
  }
  return false;
}

// A filling of the room is dominated when an item left out fits its slack, or can replace a
// smaller chosen item within it. Any placement that fills the room so can move that item in, or
// swap the two, since the smaller item fits wherever the larger one was; each such step raises
// the room's total, so some placement fills it with an undominated set, and only those are
// tried.
bool CompletionOracle::dominated(Mask others, Mask chosen, std::int64_t slack) {
  if (slack <= 0 || others == 0) return false;
  // Sizes do not increase with the index: the smallest item left out has the highest index.
  if (sizes_[highest(others)] <= slack) return true;
  for (Mask rest = chosen; rest != 0; rest &= rest - 1) {
    const std::int32_t j = lowest(rest);
    --steps_left_;
    // The items larger than this one by at most the slack sit at positions from..to-1.
    const std::int32_t from = first_at_most(sizes_[j] + slack, j);
    const std::int32_t to = first_at_most(sizes_[j], j);
    if (from < to && ((others >> from) & ((Mask{1} << (to - from)) - 1)) != 0) return true;
  }
  return false;
}

// The first position before `end` whose size is at most `size`, or `end`.
std::int32_t CompletionOracle::first_at_most(std::int64_t size, std::int32_t end) const {
  std::int32_t low = 0;
  while (low < end) {
    const std::int32_t middle = (low + end) / 2;
    if (sizes_[middle] > size) {
      low = middle + 1;
    } else {
      end = middle;
    }
  }
  return low;
}

// Some subset must fill the smaller room to within what the larger one can take of the rest.
bool CompletionOracle::two_rooms_fit(Mask items, std::int64_t items_total, std::int32_t larger,
                                     std::int32_t smaller) {
  const std::int64_t low = std::max<std::int64_t>(0, items_total - larger);
  const std::int64_t high = std::min<std::int64_t>(smaller, items_total);
  if (low > high) return false;
  if (low == 0) return true;  // the larger room holds every item: the smaller may stay empty
  // Totals are multiples of the sizes' common divisor: count them in that unit.
  const std::int64_t unit_low = (low + unit_ - 1) / unit_;
  const std::int64_t unit_high = high / unit_;
  if (unit_low > unit_high) return false;
  if (unit_high > SubsetSums::DENSE_LIMIT) return two_rooms_fit_sparse(items, low, high);
  const std::size_t words = static_cast<std::size_t>(unit_high) / 64 + 1;
  bits_.assign(words, 0);
  bits_[0] = 1;
  for (Mask rest = items; rest != 0; rest &= rest - 1) {
    const std::int32_t size = sizes_[lowest(rest)];
    if (size > high) continue;
    steps_left_ -= static_cast<std::int64_t>(words);
    or_shifted(bits_.data(), bits_.data(), words, size / unit_);
  }
  for (std::int64_t total = unit_low; total <= unit_high; ++total) {
    if ((bits_[static_cast<std::size_t>(total) / 64] >> (total % 64)) & 1) return true;
  }
  return false;
}

// The same with the reachable totals as a sorted list, whose length follows the number of
// distinct totals rather than their magnitude. Each merge is paid for in steps.
bool CompletionOracle::two_rooms_fit_sparse(Mask items, std::int64_t low, std::int64_t high) {
  totals_.assign(1, 0);
  for (Mask rest = items; rest != 0; rest &= rest - 1) {
    const std::int32_t size = sizes_[lowest(rest)];
    if (size > high) continue;
    steps_left_ -= static_cast<std::int64_t>(totals_.size());
    if (steps_left_ < 0) {
      out_of_steps_ = true;
      return false;
    }
    merged_.clear();
    std::size_t i = 0;
    std::size_t j = 0;
    const std::size_t length = totals_.size();
    while (i < length || j < length) {
      std::int64_t next;
      if (j == length || (i < length && totals_[i] <= totals_[j] + size)) {
        next = totals_[i++];
      } else {
        next = totals_[j++] + size;
        if (next > high) {
          j = length;
          continue;
        }
      }
      if (next >= low) return true;
      if (merged_.empty() || merged_.back() != next) merged_.push_back(next);
    }
    totals_.swap(merged_);
  }
  return false;
}

}  // namespace binpack
