#include "solver/order_by_size.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace binpack {

namespace {

using Index = std::int32_t;

// Below this many items a comparison sort beats clearing the radix counters.
constexpr std::size_t RADIX_FROM = 1 << 14;

// Stable LSD radix sort of the element ids 0..n-1 by size, largest first, so equal sizes keep
// increasing ids. `scratch` must hold n entries.
void sort_ids_by_size_descending(const std::vector<std::int32_t>& size, std::vector<Index>& ids,
                                 std::vector<Index>& scratch) {
  const std::size_t n = size.size();
  for (std::size_t i = 0; i < n; ++i) ids[i] = static_cast<Index>(i);
  if (n < RADIX_FROM) {
    std::stable_sort(ids.begin(), ids.end(), [&](Index a, Index b) {
      return size[static_cast<std::size_t>(a)] > size[static_cast<std::size_t>(b)];
    });
    return;
  }
  auto key = [&](Index id) {
    return static_cast<std::uint32_t>(INT32_MAX - size[static_cast<std::size_t>(id)]);
  };
  std::vector<std::uint32_t> count(1u << 16);
  for (int shift = 0; shift < 32; shift += 16) {
    std::fill(count.begin(), count.end(), 0u);
    for (const Index id : ids) ++count[(key(id) >> shift) & 0xFFFFu];
    std::uint32_t total = 0;
    for (auto& c : count) {
      const std::uint32_t here = c;
      c = total;
      total += here;
    }
    for (const Index id : ids) scratch[count[(key(id) >> shift) & 0xFFFFu]++] = id;
    ids.swap(scratch);
  }
}

// Min-heap of positions stored in heap[0 .. live-1]; only replacing or removing the top is needed.
void sift_down(Index* heap, Index live, Index hole) {
  const Index value = heap[hole];
  for (;;) {
    Index child = 2 * hole + 1;
    if (child >= live) break;
    if (child + 1 < live && heap[child + 1] < heap[child]) ++child;
    if (heap[child] >= value) break;
    heap[hole] = heap[child];
    hole = child;
  }
  heap[hole] = value;
}

bool order_or_throw(PackingState& state) {
  const std::size_t n = state.item_size.size();
  if (n <= 1) return true;

  // Elements are the items as they stand now, named by their current position.
  std::vector<Index> heaps(n);    // per size group, a min-heap of the group's current positions
  std::vector<Index> scratch(n);  // radix scratch, then: the element standing at each position
  sort_ids_by_size_descending(state.item_size, heaps, scratch);

  // Groups of equal size are consecutive in `heaps`; each starts out as its members' positions
  // in increasing order, which is already a valid min-heap.
  std::vector<Index> group_of(n);
  std::vector<Index> group_begin;
  std::vector<Index> group_live;
  for (std::size_t r = 0; r < n; ++r) {
    const std::size_t id = static_cast<std::size_t>(heaps[r]);
    if (r == 0 || state.item_size[id] != state.item_size[static_cast<std::size_t>(heaps[r - 1])]) {
      group_begin.push_back(static_cast<Index>(r));
      group_live.push_back(0);
    }
    group_of[id] = static_cast<Index>(group_begin.size() - 1);
    ++group_live.back();
  }

  std::vector<Index>& element_at = scratch;
  for (std::size_t p = 0; p < n; ++p) element_at[p] = static_cast<Index>(p);

  // Step i takes the lowest position m of the largest remaining size; the element displaced from
  // i, the lowest remaining position and hence the top of its own group's heap, moves to m.
  std::size_t group = 0;
  for (Index i = 0; i < static_cast<Index>(n); ++i) {
    while (group_live[group] == 0) ++group;
    Index* heap = heaps.data() + group_begin[group];
    const Index m = heap[0];
    heap[0] = heap[--group_live[group]];
    sift_down(heap, group_live[group], 0);
    if (m != i) {
      const std::size_t at_i = static_cast<std::size_t>(i);
      const Index chosen = element_at[static_cast<std::size_t>(m)];
      const Index displaced = element_at[at_i];
      const std::size_t g = static_cast<std::size_t>(group_of[static_cast<std::size_t>(displaced)]);
      Index* other = heaps.data() + group_begin[g];
      other[0] = m;
      sift_down(other, group_live[g], 0);
      element_at[static_cast<std::size_t>(m)] = displaced;
      element_at[at_i] = chosen;
    }
  }

  // Apply the permutation; the emptied heap and group arrays serve as the new columns.
  std::vector<std::int32_t>& new_size = heaps;
  std::vector<std::int32_t>& new_origin = group_of;
  for (std::size_t p = 0; p < n; ++p) {
    const std::size_t e = static_cast<std::size_t>(element_at[p]);
    new_size[p] = state.item_size[e];
    new_origin[p] = state.item_origin[e];
  }
  state.item_size.swap(new_size);
  state.item_origin.swap(new_origin);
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
