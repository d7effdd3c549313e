#include "solver/pack_items.h"

#include <cassert>
#include <new>
#include <utility>

#include "solver/placement_search.h"

namespace binpack {

namespace {

std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Every attempt fails exactly at the longest prefix of the active order that can be placed at
// all: in a failed attempt every node fails, so the exhaustive search visits every placement of
// every prefix. That prefix only grows from one attempt to the next, because a drop at position
// f leaves positions 0..f-1 alone, and its lexicographically smallest placement carries over.
// So each attempt extends the placement it inherited, instead of searching from scratch.
void pack(PackingState& state, PlacementSearch& search) {
  const std::int32_t total_items = state.item_count;
  std::int32_t placed = 0;  // positions 0..placed-1 hold the smallest placement of that prefix
  while (state.item_count > 0) {
    ++search.counters().attempts;
    while (placed < state.item_count) {
      placed = search.place_first_fit_run(state, placed, state.item_count);
      if (placed == state.item_count || !search.place_prefix(state, placed + 1)) break;
      ++placed;
    }
    if (placed == state.item_count) break;

    // The attempt failed; the item at the first position that cannot be added is dropped, and
    // the last active item takes its place.
    state.deepest_failure = placed;
    const std::int32_t last = --state.item_count;
    state.item_bin[at(last)] = NO_BIN;
    std::swap(state.item_size[at(last)], state.item_size[at(placed)]);
    std::swap(state.item_origin[at(last)], state.item_origin[at(placed)]);
    search.items_changed_from(state, placed);
  }
  state.item_count = total_items;
}

}  // namespace

bool pack_items(PackingState& state, SearchCounters* counters, const SearchPatience& patience) {
  try {
    PlacementSearch search(patience);
    search.start(state);
    pack(state, search);
    if (counters != nullptr) *counters = search.counters();
  } catch (const std::bad_alloc&) {
    return false;  // the state is unusable; the caller rejects the run
  }
  return true;
}

}  // namespace binpack
