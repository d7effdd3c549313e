#include "solver/place_search.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <limits>

#include "solver/bounds.h"

namespace binpack {

namespace {

std::size_t at(std::int32_t i) { return static_cast<std::size_t>(i); }

// Nodes with up to this many items left also get the bounds that need them sorted.
constexpr std::int32_t SORTED_REST_MAX = 64;

// Above this many bins a memo key costs more to build than a cut node saves.
constexpr std::int32_t MEMO_MAX_BINS = 1024;

void place(PackingState& state, SearchWorkspace& work, std::int32_t position, std::int32_t bin) {
  const std::int32_t size = state.item_size[at(position)];
  state.item_bin[at(position)] = bin;
  state.bin_room[at(bin)] -= size;
  work.rooms.set(bin, state.bin_room[at(bin)]);
  work.total_room -= size;
}

void unplace(PackingState& state, SearchWorkspace& work, std::int32_t position) {
  const std::int32_t size = state.item_size[at(position)];
  const std::int32_t bin = state.item_bin[at(position)];
  state.bin_room[at(bin)] += size;
  work.rooms.set(bin, state.bin_room[at(bin)]);
  work.total_room += size;
}

// Extends prefix_sum so that prefix_sum[count] is correct.
void sum_prefix(const PackingState& state, SearchWorkspace& work, std::int32_t count) {
  for (std::int32_t i = work.prefix_valid; i < count; ++i) {
    work.prefix_sum[at(i) + 1] = work.prefix_sum[at(i)] + state.item_size[at(i)];
  }
  work.prefix_valid = std::max(work.prefix_valid, count);
}

// Debug check: bin_room, the room tree and total_room agree with the placement of 0..placed-1.
[[maybe_unused]] bool rooms_consistent(const PackingState& state, const SearchWorkspace& work,
                                       std::int32_t placed) {
  std::vector<std::int64_t> room(work.capacity.begin(), work.capacity.end());
  for (std::int32_t p = 0; p < placed; ++p) {
    const std::int32_t b = state.item_bin[at(p)];
    if (b < 0 || b >= state.bin_count) return false;
    room[at(b)] -= state.item_size[at(p)];
  }
  std::int64_t total = 0;
  for (std::int32_t b = 0; b < state.bin_count; ++b) {
    if (room[at(b)] < 0 || room[at(b)] != state.bin_room[at(b)]) return false;
    if (work.rooms.room(b) != state.bin_room[at(b)]) return false;
    total += room[at(b)];
  }
  return total == work.total_room;
}

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb33fe1a85ec3ULL;
  x ^= x >> 33;
  return x;
}

std::uint64_t hash_key(const std::int32_t* key, std::int32_t length) {
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL;
  for (std::int32_t b = 0; b < length; ++b) hash = mix(hash ^ static_cast<std::uint32_t>(key[b]));
  return hash;
}

}  // namespace

void start_search(const PackingState& state, SearchWorkspace& work) {
  const std::size_t items = state.item_size.size();
  work.capacity = state.bin_room;
  work.rooms.assign(state.bin_room);
  work.total_room = 0;
  work.capacity_largest = 0;
  for (const std::int32_t room : state.bin_room) {
    work.total_room += room;
    work.capacity_largest = std::max(work.capacity_largest, room);
  }
  work.capacity_total = work.total_room;
  work.prefix_sum.assign(items + 1, 0);
  work.prefix_valid = 0;
  work.use_memo = state.bin_count <= MEMO_MAX_BINS;
  if (work.use_memo) {
    work.memo.reset(at(state.bin_count));
    work.key.assign(at(state.bin_count), 0);
    work.bound_scratch.assign(2 * at(state.bin_count), 0);
    work.sorted_sizes.assign(SORTED_REST_MAX, 0);
  }
  work.tried_rooms.clear();
  work.tried_begin.assign(items + 1, 0);
  work.saved_bins.assign(items, NO_BIN);
  work.rest_largest.assign(items + 1, 0);
  work.rest_smallest.assign(items + 1, 0);
  work.counters = SearchCounters{};
}

bool place_first_fit(PackingState& state, SearchWorkspace& work, std::int32_t position) {
  const std::int32_t bin = work.rooms.first_fit(0, state.item_size[at(position)]);
  if (bin < 0) return false;
  place(state, work, position, bin);
  ++work.counters.greedy_places;
  return true;
}

void items_changed_from(SearchWorkspace& work, std::int32_t position) {
  work.prefix_valid = std::min(work.prefix_valid, position);
  if (work.use_memo) work.memo.clear();
}

bool place_prefix(PackingState& state, SearchWorkspace& work, std::int32_t count) {
  assert(count >= 1 && count <= state.item_count);
  assert(rooms_consistent(state, work, count - 1));
  ++work.counters.exact_searches;
  sum_prefix(state, work, count);

  // Facts about the items at depth..count-1, filled in lazily from the deep end as the search
  // backs up, so a search that stays deep costs little.
  std::int32_t rest_from = count;
  work.rest_largest[at(count)] = 0;
  work.rest_smallest[at(count)] = std::numeric_limits<std::int32_t>::max();
  work.sums.reset(work.capacity_largest, count);
  auto remaining = [&](std::int32_t depth) {
    for (; rest_from > depth; --rest_from) {
      const std::size_t d = at(rest_from) - 1;
      work.rest_largest[d] = std::max(work.rest_largest[d + 1], state.item_size[d]);
      work.rest_smallest[d] = std::min(work.rest_smallest[d + 1], state.item_size[d]);
      work.sums.add(rest_from - 1, state.item_size[d]);
    }
    RemainingItems items;
    items.total = work.prefix_sum[at(count)] - work.prefix_sum[at(depth)];
    items.largest = work.rest_largest[at(depth)];
    items.smallest = work.rest_smallest[at(depth)];
    return items;
  };

  // The whole prefix against the empty bins: most infeasible prefixes end here.
  {
    const RoomView empty{work.capacity.data(), state.bin_count, work.capacity_total,
                         work.capacity_largest};
    if (refuted(remaining(0), empty)) {
      ++work.counters.bound_prunes;
      return false;
    }
  }

  // Keep the known placement, in case this prefix turns out infeasible.
  std::copy(state.item_bin.begin(), state.item_bin.begin() + (count - 1), work.saved_bins.begin());

  // Cuts every room down to what the remaining items can fill, into work.key; returns false
  // when the total of the cut rooms proves the node infeasible. Without reachable totals, rooms
  // below the smallest remaining item are cut to nothing.
  auto cut_rooms = [&](std::int32_t depth, const RemainingItems& items) {
    std::int64_t usable = 0;
    std::int32_t* key = work.key.data();
    if (work.sums.available(depth)) {
      for (std::int32_t b = 0; b < state.bin_count; ++b) {
        key[b] = work.sums.best_fill(depth, state.bin_room[at(b)]);
        usable += key[b];
      }
    } else {
      for (std::int32_t b = 0; b < state.bin_count; ++b) {
        const std::int32_t room = state.bin_room[at(b)];
        key[b] = room >= items.smallest ? room : 0;
        usable += key[b];
      }
    }
    if (items.total > usable) return false;
    const std::int32_t rest = count - depth;
    if (rest > SORTED_REST_MAX) return true;
    std::int32_t* sizes = work.sorted_sizes.data();
    std::copy(state.item_size.begin() + depth, state.item_size.begin() + count, sizes);
    std::sort(sizes, sizes + rest, std::greater<>());
    return !single_item_rooms_refute(sizes, rest, items.total, key, state.bin_count, usable,
                                     work.bound_scratch.data());
  };
  auto key_hash = [&]() {
    std::sort(work.key.begin(), work.key.end(), std::greater<>());
    return hash_key(work.key.data(), state.bin_count);
  };

  auto node_fails = [&](std::int32_t depth) {
    ++work.counters.nodes;
    const RemainingItems items = remaining(depth);
    const RoomView view{state.bin_room.data(), state.bin_count, work.total_room,
                        work.rooms.largest()};
    if (refuted(items, view) || (work.use_memo && !cut_rooms(depth, items))) {
      ++work.counters.bound_prunes;
      return true;
    }
    if (work.use_memo && work.memo.contains(depth, work.key.data(), key_hash())) {
      ++work.counters.memo_prunes;
      return true;
    }
    return false;
  };
  auto remember_failure = [&](std::int32_t depth) {
    if (!work.use_memo) return;
    cut_rooms(depth, remaining(depth));
    work.memo.insert(depth, work.key.data(), key_hash());
  };

  // Resume the exhaustive search where it stands on the known placement: everything before it
  // in search order has already failed for the shorter prefix, hence for this one. Frames below
  // the deepest one are resumed with no record of tried rooms, which only means fewer skips.
  work.tried_rooms.clear();
  std::fill(work.tried_begin.begin(), work.tried_begin.begin() + count, 0);
  std::int32_t depth = count - 1;
  std::int32_t checked_from = depth;  // nodes at depths >= this have been checked
  std::int32_t last_bin = -1;         // the bin last tried at `depth`, -1 for none yet
  bool entering = true;
  for (;;) {
    if (depth == count) break;
    bool failed = false;
    if (entering) {
      work.tried_begin[at(depth)] = static_cast<std::int32_t>(work.tried_rooms.size());
      failed = node_fails(depth);
    } else if (depth < checked_from) {
      checked_from = depth;
      failed = node_fails(depth);
    }
    std::int32_t bin = -1;
    if (!failed) {
      const std::int32_t size = state.item_size[at(depth)];
      const auto tried_first = work.tried_rooms.begin() + work.tried_begin[at(depth)];
      bin = work.rooms.first_fit(last_bin + 1, size);
      while (bin >= 0 && std::find(tried_first, work.tried_rooms.end(), state.bin_room[at(bin)]) !=
                             work.tried_rooms.end()) {
        ++work.counters.symmetry_skips;
        bin = work.rooms.first_fit(bin + 1, size);
      }
    }
    if (bin >= 0) {
      place(state, work, depth, bin);
      ++depth;
      last_bin = -1;
      entering = true;
      continue;
    }
    // Every bin failed at this node.
    if (!failed) remember_failure(depth);
    work.tried_rooms.resize(at(work.tried_begin[at(depth)]));
    if (depth == 0) {
      // No placement of the prefix exists: put the known placement back.
      for (std::int32_t p = 0; p < count - 1; ++p) place(state, work, p, work.saved_bins[at(p)]);
      assert(rooms_consistent(state, work, count - 1));
      return false;
    }
    --depth;
    last_bin = state.item_bin[at(depth)];
    unplace(state, work, depth);
    work.tried_rooms.push_back(state.bin_room[at(last_bin)]);
    entering = false;
  }
  assert(rooms_consistent(state, work, count));
  return true;
}

}  // namespace binpack
