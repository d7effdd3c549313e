#include "solver/order_by_size.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "solver/huge_pages.h"

namespace binpack {

namespace {

using Index = std::int32_t;

std::size_t at(Index i) {
  return static_cast<std::size_t>(i);
}

// Below this many items a comparison sort beats clearing the radix counters.
constexpr std::size_t RADIX_FROM = 1 << 14;
constexpr unsigned DIGIT_BITS = 11;

// Stable sort of the element ids 0..n-1 by size, largest first, so equal sizes keep increasing
// ids. `scratch` must hold n entries.
void sort_ids_by_size_descending(const std::vector<std::int32_t>& size, Index*& ids,
                                 Index*& scratch) {
  const std::size_t n = size.size();
  for (std::size_t i = 0; i < n; ++i) ids[i] = static_cast<Index>(i);
  if (n < RADIX_FROM) {
    std::stable_sort(ids, ids + n, [&](Index a, Index b) { return size[at(a)] > size[at(b)]; });
    return;
  }
  // LSD radix on largest - size, with only as many digits as the largest size needs.
  const std::int32_t largest = *std::max_element(size.begin(), size.end());
  auto key = [&](Index id) { return static_cast<std::uint32_t>(largest - size[at(id)]); };
  std::vector<std::uint32_t> count(std::size_t{1} << DIGIT_BITS);
  const std::uint32_t mask = (1u << DIGIT_BITS) - 1;
  for (unsigned shift = 0; shift < 32 && (static_cast<std::uint32_t>(largest) >> shift) != 0;
       shift += DIGIT_BITS) {
    std::fill(count.begin(), count.end(), 0u);
    for (std::size_t i = 0; i < n; ++i) ++count[(key(ids[i]) >> shift) & mask];
    std::uint32_t total = 0;
    for (auto& c : count) total += std::exchange(c, total);
    for (std::size_t i = 0; i < n; ++i) scratch[count[(key(ids[i]) >> shift) & mask]++] = ids[i];
    std::swap(ids, scratch);
  }
}

bool order_or_throw(PackingState& state) {
  const std::size_t n = state.item_size.size();
  if (n <= 1) return true;

  // Elements are the items as they stand now, named by their current position. Every scratch
  // entry is written before it is read, so none is cleared first.
  HugePageVector<Index> buffer_a(n);
  HugePageVector<Index> buffer_b(n);
  HugePageVector<Index> element_at(n);
  HugePageVector<Index> position_of(n);
  Index* by_size = buffer_a.data();
  Index* scratch = buffer_b.data();
  sort_ids_by_size_descending(state.item_size, by_size, scratch);

  for (std::size_t p = 0; p < n; ++p) element_at[p] = position_of[p] = static_cast<Index>(p);

  // The sort takes the sizes group by group, largest first. While a group is taken, its members
  // never move except into their final places: an element is displaced only from the lowest
  // open position, and a member standing there is the one taken. So the group's steps take its
  // members in the order of their positions when the group begins, and every displaced element
  // lands where the member it made way for stood.
  Index next = 0;  // the lowest open position
  for (std::size_t begin = 0; begin < n;) {
    std::size_t end = begin + 1;
    while (end < n && state.item_size[at(by_size[end])] == state.item_size[at(by_size[begin])]) {
      ++end;
    }
    Index* positions = scratch;
    const std::size_t members = end - begin;
    for (std::size_t k = 0; k < members; ++k) positions[k] = position_of[at(by_size[begin + k])];
    std::sort(positions, positions + members);
    for (std::size_t k = 0; k < members; ++k, ++next) {
      const Index m = positions[k];
      if (m == next) continue;
      const Index taken = element_at[at(m)];
      const Index displaced = element_at[at(next)];
      element_at[at(next)] = taken;
      position_of[at(taken)] = next;
      element_at[at(m)] = displaced;
      position_of[at(displaced)] = m;
    }
    begin = end;
  }

  // Apply the permutation through the scratch arrays.
  for (std::size_t p = 0; p < n; ++p) {
    const std::size_t e = at(element_at[p]);
    by_size[p] = state.item_size[e];
    scratch[p] = state.item_origin[e];
  }
  std::copy(by_size, by_size + n, state.item_size.begin());
  std::copy(scratch, scratch + n, state.item_origin.begin());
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
