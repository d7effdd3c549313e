#include "solver/order_by_size.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "solver/huge_pages.h"

namespace binpack {

namespace {

std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Sizes spread over at most this many values are put in order by counting them.
constexpr std::uint32_t COUNTING_RANGE = 1 << 16;
// Below this many items a comparison sort beats the passes of a radix sort.
constexpr std::size_t RADIX_FROM = 1 << 10;
constexpr unsigned DIGIT_BITS = 11;
// Groups up to this size sort their positions by comparison; larger ones through a bitmap.
constexpr std::size_t FEW_MEMBERS = 16;
// How many steps ahead the item a step takes is fetched from memory.
constexpr std::size_t LOOKAHEAD = 16;

// The items of one size, as a run of slots.
struct Group {
  std::int32_t end;  // one past the group's last slot; it begins where the previous one ends
  std::int32_t size;
};

// The items in the order the sort takes their sizes: largest size first, equal sizes by their
// positions before the sort. Slot j names the j-th of them.
struct Slots {
  HugePageVector<std::int32_t> position;  // where the item of each slot stands now
  HugePageVector<Group> groups;
  // The item standing at each position, as its slot (high half) and its input index (low half).
  HugePageVector<std::uint64_t> what_at;
};

std::uint64_t item(std::size_t slot, std::int32_t origin) {
  return std::uint64_t{slot} << 32 | static_cast<std::uint32_t>(origin);
}

// Key of a size: its distance below the largest, so that the smallest key comes first.
std::uint32_t key_of(std::int32_t largest, std::int32_t size) {
  return static_cast<std::uint32_t>(largest) - static_cast<std::uint32_t>(size);
}

// Counting sort, for sizes spread over few values: one pass over the positions places every item
// in its slot.
void fill_slots_by_counting(const PackingState& state, std::int32_t largest, std::uint32_t range,
                            Slots& slots) {
  const std::size_t n = state.item_size.size();
  std::vector<std::uint32_t> next(std::size_t{range} + 1, 0);
  for (const std::int32_t size : state.item_size) ++next[key_of(largest, size) + 1];
  for (std::size_t key = 1; key <= range; ++key) {
    if (next[key] != 0) {
      slots.groups.push_back({static_cast<std::int32_t>(next[key - 1] + next[key]),
                              static_cast<std::int32_t>(static_cast<std::uint32_t>(largest) -
                                                        static_cast<std::uint32_t>(key - 1))});
    }
    next[key] += next[key - 1];
  }
  slots.what_at.resize(n);
  for (std::size_t p = 0; p < n; ++p) {
    const std::uint32_t slot = next[key_of(largest, state.item_size[p])]++;
    slots.position[slot] = static_cast<std::int32_t>(p);
    slots.what_at[p] = item(slot, state.item_origin[p]);
  }
}

// Sorts (key, position) pairs, packed key high, by a least-significant-digit radix sort over the
// digits that `range` needs, or by comparison when there are few.
void sort_keyed_positions(HugePageVector<std::uint64_t>& keyed, std::uint32_t range) {
  const std::size_t n = keyed.size();
  if (n < RADIX_FROM) {
    std::sort(keyed.begin(), keyed.end());
    return;
  }
  // Digits of equal width, as few as the keys need; all their counts taken in one pass.
  const auto bits = static_cast<unsigned>(std::bit_width(range - 1));
  const unsigned passes = (bits + DIGIT_BITS - 1) / DIGIT_BITS;
  const unsigned digit_bits = (bits + passes - 1) / passes;
  const std::size_t digits = std::size_t{1} << digit_bits;
  const std::uint64_t mask = digits - 1;
  std::vector<std::uint32_t> count(passes * digits, 0);
  for (const std::uint64_t entry : keyed) {
    for (unsigned pass = 0; pass < passes; ++pass) {
      ++count[pass * digits + ((entry >> (32 + pass * digit_bits)) & mask)];
    }
  }
  HugePageVector<std::uint64_t> other(n);
  // The positions come in increasing order, and every pass keeps the order of equal digits.
  for (unsigned pass = 0; pass < passes; ++pass) {
    std::uint32_t* const next = count.data() + pass * digits;
    std::uint32_t total = 0;
    for (std::size_t d = 0; d < digits; ++d) total += std::exchange(next[d], total);
    const unsigned shift = 32 + pass * digit_bits;
    for (const std::uint64_t entry : keyed) other[next[(entry >> shift) & mask]++] = entry;
    keyed.swap(other);
  }
}

// Radix or comparison sort, for sizes spread over many values.
void fill_slots_by_sorting(const PackingState& state, std::int32_t largest, std::uint32_t range,
                           Slots& slots) {
  const std::size_t n = state.item_size.size();
  {
    HugePageVector<std::uint64_t> keyed(n);
    for (std::size_t p = 0; p < n; ++p) {
      keyed[p] = std::uint64_t{key_of(largest, state.item_size[p])} << 32 | p;
    }
    sort_keyed_positions(keyed, range);
    slots.groups.reserve(n);  // address space only: pages are touched as groups are added
    for (std::size_t slot = 0; slot < n; ++slot) {
      slots.position[slot] = static_cast<std::int32_t>(static_cast<std::uint32_t>(keyed[slot]));
      const auto key = static_cast<std::uint32_t>(keyed[slot] >> 32);
      if (slot + 1 == n || static_cast<std::uint32_t>(keyed[slot + 1] >> 32) != key) {
        slots.groups.push_back({static_cast<std::int32_t>(slot + 1),
                                static_cast<std::int32_t>(static_cast<std::uint32_t>(largest) -
                                                          static_cast<std::uint32_t>(key))});
      }
    }
  }
  // Built once the sort's buffers are gone, to keep the peak down.
  slots.what_at.resize(n);
  for (std::size_t p = 0; p < n; ++p) slots.what_at[p] = item(0, state.item_origin[p]);
  for (std::size_t slot = 0; slot < n; ++slot) {
    if (slot + LOOKAHEAD < n)
      __builtin_prefetch(&slots.what_at[at(slots.position[slot + LOOKAHEAD])]);
    slots.what_at[at(slots.position[slot])] |= item(slot, 0);
  }
}

// A set of positions, read back in increasing order: one bit per position, and one bit per word
// of those telling whether it has any set.
class PositionSet {
 public:
  explicit PositionSet(std::size_t n) : bits_((n >> 6) + 1, 0), words_((n >> 12) + 1, 0) {}

  void insert(std::int32_t position) {
    const auto p = static_cast<std::uint32_t>(position);
    bits_[p >> 6] |= std::uint64_t{1} << (p & 63);
    words_[p >> 12] |= std::uint64_t{1} << ((p >> 6) & 63);
  }

  // Writes the `count` members to `out` in increasing order and empties the set. All members
  // must be at least `from`.
  void drain(std::int32_t from, std::size_t count, std::int32_t* out) {
    const std::int32_t* const last = out + count;
    for (std::size_t w = static_cast<std::uint32_t>(from) >> 12; out != last; ++w) {
      for (std::uint64_t words = std::exchange(words_[w], 0); words != 0; words &= words - 1) {
        const std::size_t b = (w << 6) + static_cast<std::size_t>(std::countr_zero(words));
        for (std::uint64_t bits = std::exchange(bits_[b], 0); bits != 0; bits &= bits - 1) {
          *out++ = static_cast<std::int32_t>((b << 6) +
                                             static_cast<std::size_t>(std::countr_zero(bits)));
        }
      }
    }
  }

 private:
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint64_t> words_;
};

bool order_or_throw(PackingState& state) {
  const std::size_t n = state.item_size.size();
  if (n <= 1) return true;
  const auto [smallest, largest] =
      std::minmax_element(state.item_size.begin(), state.item_size.end());
  if (*smallest == *largest) return true;  // nothing moves
  const std::uint32_t range = key_of(*largest, *smallest) + 1;

  Slots slots{HugePageVector<std::int32_t>(n), {}, {}};
  if (range <= COUNTING_RANGE) {
    fill_slots_by_counting(state, *largest, range, slots);
  } else {
    fill_slots_by_sorting(state, *largest, range, slots);
  }

  // The sort takes the sizes group by group, largest first. While a group is taken, its members
  // never move except into their final places: an item is displaced only from the lowest open
  // position, and a member standing there is the one taken. So the group's steps take its
  // members in the order of their positions when the group begins, each exchange putting the
  // item from the open position where the member stood. Only positions not reached yet are kept
  // in what_at; the final sizes and input indexes are written as the steps pass.
  std::uint64_t* what_at = slots.what_at.data();
  std::int32_t* slot_position = slots.position.data();
  PositionSet pending(n);
  std::size_t next = 0;  // the lowest open position
  std::size_t begin = 0;
  for (const Group& group : slots.groups) {
    // The group's slots are not needed once its positions are gathered, so they receive them
    // sorted: no item the group displaces belongs to it.
    std::int32_t* const positions = slot_position + begin;
    const std::size_t members = at(group.end) - begin;
    if (members <= FEW_MEMBERS) {
      if (members > 1) std::sort(positions, positions + members);
    } else {
      for (std::size_t k = 0; k < members; ++k) pending.insert(positions[k]);
      pending.drain(static_cast<std::int32_t>(next), members, positions);
    }
    for (std::size_t k = 0; k < members; ++k, ++next) {
      // Slots ahead, in this group or the next ones, mostly keep their positions until taken.
      if (begin + k + LOOKAHEAD < n) {
        __builtin_prefetch(&what_at[at(slot_position[begin + k + LOOKAHEAD])]);
      }
      const std::size_t m = at(positions[k]);
      const std::uint64_t taken = what_at[m];
      if (m != next) {
        const std::uint64_t displaced = what_at[next];
        what_at[m] = displaced;
        slot_position[displaced >> 32] = static_cast<std::int32_t>(m);
      }
      state.item_size[next] = group.size;
      state.item_origin[next] = static_cast<std::int32_t>(static_cast<std::uint32_t>(taken));
    }
    begin = at(group.end);
  }
  return true;
}

}  // namespace

bool order_by_size(PackingState& state) {
  try {
    return order_or_throw(state);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace binpack
