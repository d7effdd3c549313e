#include "solver/search/order_by_size.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "memory/huge_pages.h"
#include "solver/base/index.h"
#include "solver/base/knobs.h"

namespace binpack {

namespace {

// Key of a size: its distance below the largest, so that the smallest key comes first.
std::uint32_t key_of(std::int32_t largest, std::int32_t size) {
  return static_cast<std::uint32_t>(largest) - static_cast<std::uint32_t>(size);
}

std::int32_t size_of(std::int32_t largest, std::uint32_t key) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(largest) - key);
}

// Sorts (key, position) pairs, packed key high, by a least-significant-digit radix sort over the
// digits that `range` needs, or by comparison when there are few. `other` is scratch, reserved
// by the caller for as many entries.
void sort_keyed_positions(HugePageVector<std::uint64_t>& keyed,
                          HugePageVector<std::uint64_t>& other, std::uint32_t range) {
  const std::size_t n = keyed.size();
  if (n < knobs::RADIX_FROM) {
    std::sort(keyed.begin(), keyed.end());
    return;
  }
  // Digits of equal width, as few as the keys need; all their counts taken in one pass.
  const auto bits = static_cast<unsigned>(std::bit_width(range - 1));
  const unsigned passes = (bits + knobs::DIGIT_BITS - 1) / knobs::DIGIT_BITS;
  const unsigned digit_bits = (bits + passes - 1) / passes;
  const std::size_t digits = std::size_t{1} << digit_bits;
  const std::uint64_t mask = digits - 1;
  std::vector<std::uint32_t> count(passes * digits, 0);
  for (const std::uint64_t entry : keyed) {
    for (unsigned pass = 0; pass < passes; ++pass) {
      ++count[pass * digits + ((entry >> (32 + pass * digit_bits)) & mask)];
    }
  }
  other.resize(n);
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

// The first phase of the ordering puts the items in the order the selection sort takes their
// sizes: largest first, equal sizes by their positions before the sort. Slot j names the j-th
// of them, and the item of slot j ends at position j. Both phases below leave:
//   slot_position[j]: the position before the sort of the item of slot j;
//   item_bin[p]: the slot of the item at position p (item_bin serves as scratch until the end);
//   item_size: the sizes as they end, non-increasing; item_origin: not touched yet.
// Each phase allocates its scratch before it writes the state, so that running out of memory
// leaves the sizes and input indexes as they were.

// Counting sort, for sizes spread over few values: one pass over the positions places every item
// in its slot.
void slot_by_counting(PackingState& state, std::int32_t largest, std::uint32_t range,
                      std::int32_t* slot_position) {
  const std::size_t n = state.item_size.size();
  std::vector<std::uint32_t> next(std::size_t{range} + 1, 0);
  for (const std::int32_t size : state.item_size) ++next[key_of(largest, size) + 1];
  for (std::size_t key = 1; key <= range; ++key) next[key] += next[key - 1];
  for (std::size_t p = 0; p < n; ++p) {
    const std::uint32_t slot = next[key_of(largest, state.item_size[p])]++;
    slot_position[slot] = static_cast<std::int32_t>(p);
    state.item_bin[p] = static_cast<std::int32_t>(slot);
  }
  // next[key] is now where the slots of the next key begin.
  std::int32_t* const size = state.item_size.data();
  for (std::uint32_t key = 0, begin = 0; key < range; begin = next[key++]) {
    std::fill(size + begin, size + next[key], size_of(largest, key));
  }
}

// Radix or comparison sort, for sizes spread over many values.
void slot_by_sorting(PackingState& state, std::int32_t largest, std::uint32_t range,
                     std::int32_t* slot_position) {
  const std::size_t n = state.item_size.size();
  HugePageVector<std::uint64_t> keyed(n);
  HugePageVector<std::uint64_t> other;
  other.reserve(n);
  for (std::size_t p = 0; p < n; ++p) {
    keyed[p] = std::uint64_t{key_of(largest, state.item_size[p])} << 32 | p;
  }
  sort_keyed_positions(keyed, other, range);
  for (std::size_t slot = 0; slot < n; ++slot) {
    const auto p = static_cast<std::uint32_t>(keyed[slot]);
    slot_position[slot] = static_cast<std::int32_t>(p);
    state.item_bin[p] = static_cast<std::int32_t>(slot);
    state.item_size[slot] = size_of(largest, static_cast<std::uint32_t>(keyed[slot] >> 32));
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

void order_or_throw(PackingState& state) {
  const std::size_t n = state.item_size.size();
  if (n <= 1) return;
  const auto [smallest, largest] =
      std::minmax_element(state.item_size.begin(), state.item_size.end());
  if (*smallest == *largest) return;  // nothing moves
  const std::uint32_t range = key_of(*largest, *smallest) + 1;

  // The scratch of the group pass, before either slotting phase writes the state.
  if (state.item_bin.size() < n) state.item_bin.resize(n);
  HugePageVector<std::int32_t> slot_positions(n);
  PositionSet pending(n);
  std::int32_t* const slot_position = slot_positions.data();
  if (range <= knobs::COUNTING_RANGE) {
    slot_by_counting(state, *largest, range, slot_position);
  } else {
    slot_by_sorting(state, *largest, range, slot_position);
  }

  // The sort takes the sizes group by group, largest first. While a group is taken, its members
  // never move except into their final places: an item is displaced only from the lowest open
  // position, and a member standing there is the one taken. So the group's steps take its
  // members in the order of their positions when the group begins, each exchange moving the
  // item from the open position to where the member stood. The input indexes move with them;
  // the slots at positions not reached yet follow in item_bin.
  const std::int32_t* const size = state.item_size.data();
  std::int32_t* const origin = state.item_origin.data();
  std::int32_t* const slot_at = state.item_bin.data();
  std::size_t next = 0;  // the lowest open position, and the slot taken there
  while (next < n) {
    std::size_t end = next + 1;
    while (end < n && size[end] == size[next]) ++end;
    // The group's slots are not needed once its positions are gathered, so they receive them
    // sorted: no item the group displaces belongs to it.
    std::int32_t* const positions = slot_position + next;
    const std::size_t members = end - next;
    if (members <= knobs::FEW_MEMBERS) {
      if (members > 1) std::sort(positions, positions + members);
    } else {
      for (std::size_t k = 0; k < members; ++k) pending.insert(positions[k]);
      pending.drain(static_cast<std::int32_t>(next), members, positions);
    }
    for (; next < end; ++next) {
      // Slots ahead, in this group or the next ones, mostly keep their positions until taken;
      // the item then at the open position, if displaced, has its slot's position rewritten.
      if (next + knobs::LOOKAHEAD < n) {
        const std::size_t ahead = at(slot_position[next + knobs::LOOKAHEAD]);
        __builtin_prefetch(&origin[ahead], 1);
        __builtin_prefetch(&slot_at[ahead], 1);
        __builtin_prefetch(&slot_position[slot_at[next + knobs::LOOKAHEAD]], 1);
      }
      const std::size_t m = at(slot_position[next]);
      if (m != next) {
        const std::int32_t displaced = slot_at[next];
        slot_at[m] = displaced;
        slot_position[displaced] = static_cast<std::int32_t>(m);
        std::swap(origin[m], origin[next]);
      }
    }
  }
}

}  // namespace

bool order_by_size(PackingState& state) {
  try {
    order_or_throw(state);
    state.item_bin.assign(state.item_size.size(), NO_BIN);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace binpack
