#include "solver/place_search.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <limits>

#include "solver/bounds.h"

namespace binpack {

namespace {

std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Nodes with up to this many items left also get the bounds that need them sorted.
constexpr std::int32_t SORTED_REST_MAX = 64;

// Work the completion oracle may spend on one node before it gives up.
constexpr std::int64_t ORACLE_STEPS = 4096;

// With more bins than the memo takes, nodes gather at most this many usable rooms for bounds.
constexpr std::int32_t SCARCE_ROOMS = 1024;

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
  if (work.prefix_sum.size() <= at(count)) work.prefix_sum.resize(at(count) + 1);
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
  work.capacity = state.bin_room;
  work.rooms.assign(state.bin_room);
  work.total_room = 0;
  work.capacity_largest = 0;
  for (const std::int32_t room : state.bin_room) {
    work.total_room += room;
    work.capacity_largest = std::max(work.capacity_largest, room);
  }
  work.capacity_total = work.total_room;
  work.prefix_sum.assign(1, 0);
  work.prefix_valid = 0;
  work.use_memo = state.bin_count <= MEMO_MAX_BINS;
  work.sorted_sizes.assign(at(SORTED_REST_MAX + 1) * SORTED_REST_MAX, 0);
  if (work.use_memo) {
    work.memo.reset(at(state.bin_count));
    work.key.assign(at(state.bin_count), 0);
    work.bound_scratch.assign(2 * at(state.bin_count), 0);
  } else {
    work.gathered_rooms.assign(SCARCE_ROOMS, 0);
    work.bound_scratch.assign(2 * SCARCE_ROOMS, 0);
  }
  work.tried_rooms.clear();
  // The per-depth arrays grow when a search first reaches that deep: a run that first fit
  // settles never touches them.
  work.tried_begin.clear();
  work.saved_bins.clear();
  work.rest_largest.clear();
  work.rest_smallest.clear();
  work.dominant_bin.clear();
  work.impure.clear();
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

namespace {

// One run of place_prefix: the prefix length and how far the facts about the remaining items
// have been filled in. Facts are filled lazily from the deep end as the search backs up, so a
// search that stays deep costs little.
struct Probe {
  PackingState& state;
  SearchWorkspace& work;
  std::int32_t count;      // positions 0..count-1 are to be placed
  std::int32_t rest_from;  // facts exist for depths rest_from..count
};

// The sizes at depth..count-1 in non-increasing order, for the last SORTED_REST_MAX depths.
std::int32_t* sorted_rest(Probe& probe, std::int32_t depth) {
  return &probe.work.sorted_sizes[at(probe.count - depth) * SORTED_REST_MAX];
}

void fill_facts(Probe& probe, std::int32_t depth) {
  SearchWorkspace& work = probe.work;
  for (; probe.rest_from > depth; --probe.rest_from) {
    const std::int32_t d = probe.rest_from - 1;
    const std::int32_t size = probe.state.item_size[at(d)];
    work.rest_largest[at(d)] = std::max(work.rest_largest[at(d) + 1], size);
    work.rest_smallest[at(d)] = std::min(work.rest_smallest[at(d) + 1], size);
    work.sums.add(d, size);
    const std::int32_t rest = probe.count - d;
    if (rest <= SORTED_REST_MAX) {
      const std::int32_t* from = sorted_rest(probe, d + 1);
      std::int32_t* to = sorted_rest(probe, d);
      const std::int32_t* split = std::upper_bound(from, from + rest - 1, size, std::greater<>());
      std::int32_t* out = std::copy(from, split, to);
      *out++ = size;
      std::copy(split, from + rest - 1, out);
    }
  }
}

RemainingItems remaining(Probe& probe, std::int32_t depth) {
  fill_facts(probe, depth);
  const SearchWorkspace& work = probe.work;
  RemainingItems items;
  items.total = work.prefix_sum[at(probe.count)] - work.prefix_sum[at(depth)];
  items.largest = work.rest_largest[at(depth)];
  items.smallest = work.rest_smallest[at(depth)];
  return items;
}

// What a room of this size is worth to the items at depth..count-1: the largest total of them
// it can hold. Two rooms of equal worth are interchangeable for those items, and so are the
// rooms they leave after taking the item at `depth`. Requires the facts of `depth`.
std::int32_t room_worth(const Probe& probe, std::int32_t depth, std::int32_t room) {
  if (probe.work.sums.available(depth)) return probe.work.sums.best_fill(depth, room);
  return room >= probe.work.rest_smallest[at(depth)] ? room : 0;
}

// Cuts every room down to its worth, into work.key, and finds the dominant bin of the node.
// Returns false when the cut rooms prove the node infeasible.
bool cut_rooms(Probe& probe, std::int32_t depth, const RemainingItems& items) {
  const PackingState& state = probe.state;
  SearchWorkspace& work = probe.work;
  std::int64_t usable = 0;
  std::int32_t* key = work.key.data();
  const std::int32_t size = state.item_size[at(depth)];
  std::int32_t dominant = -1;
  for (std::int32_t b = 0; b < state.bin_count; ++b) {
    key[b] = room_worth(probe, depth, state.bin_room[at(b)]);
    usable += key[b];
    // No set of remaining items fills this room better than the item at `depth` alone. Any
    // placement can then swap that item with the room's contents, so the node has a completion
    // only if the child that puts the item here has one.
    if (dominant < 0 && key[b] == size && state.bin_room[at(b)] >= size &&
        work.sums.available(depth)) {
      dominant = b;
    }
  }
  work.dominant_bin[at(depth)] = dominant;
  if (items.total > usable) return false;
  const std::int32_t rest = probe.count - depth;
  if (rest > SORTED_REST_MAX) return true;
  const std::int32_t* sizes = sorted_rest(probe, depth);
  return !threshold_counts_refute(sizes, rest, key, state.bin_count) &&
         !single_item_rooms_refute(sizes, rest, items.total, key, state.bin_count, usable,
                                   work.bound_scratch.data());
}

// When few rooms can take even the smallest remaining item, they are gathered through the room
// tree and tested in full: a room of r takes at most r / smallest items, no more than their
// total, and rooms below twice the smallest item no more than a matching of items to them.
// Gathering stops after a fixed number of rooms, since with many usable rooms none of these
// tests can bite; the node then passes.
bool scarce_rooms_refute(Probe& probe, std::int32_t depth, const RemainingItems& items) {
  SearchWorkspace& work = probe.work;
  const std::int64_t rest = probe.count - depth;
  std::int32_t* usable_room = work.gathered_rooms.data();
  std::int32_t gathered = 0;
  std::int64_t places = 0;
  std::int64_t usable = 0;
  const std::int32_t size = probe.state.item_size[at(depth)];
  std::int32_t exact_fit = -1;
  for (std::int32_t b = work.rooms.first_fit(0, items.smallest); b >= 0;
       b = work.rooms.first_fit(b + 1, items.smallest)) {
    if (gathered == SCARCE_ROOMS) return false;
    const std::int32_t room = work.rooms.room(b);
    // An item that fills a room exactly may as well go there: swapping it with whatever a
    // placement puts in that room keeps the placement valid.
    if (room == size && exact_fit < 0) exact_fit = b;
    usable_room[gathered++] = room;
    places += room / items.smallest;
    usable += room;
  }
  work.dominant_bin[at(depth)] = exact_fit;
  if (places < rest || usable < items.total) return true;
  if (rest > SORTED_REST_MAX) return false;
  fill_facts(probe, depth);
  const std::int32_t* sizes = sorted_rest(probe, depth);
  return threshold_counts_refute(sizes, static_cast<std::int32_t>(rest), usable_room, gathered) ||
         single_item_rooms_refute(sizes, static_cast<std::int32_t>(rest), items.total, usable_room,
                                  gathered, usable, work.bound_scratch.data());
}

std::uint64_t sorted_key_hash(Probe& probe) {
  std::sort(probe.work.key.begin(), probe.work.key.end(), std::greater<>());
  return hash_key(probe.work.key.data(), probe.state.bin_count);
}

// With few items and few usable rooms left, asks the completion oracle. Requires work.key to
// hold the node's cut rooms.
bool oracle_refutes(Probe& probe, std::int32_t depth) {
  SearchWorkspace& work = probe.work;
  const std::int32_t rest = probe.count - depth;
  if (rest > CompletionOracle::MAX_ITEMS || rest > SORTED_REST_MAX) return false;
  std::int32_t open[CompletionOracle::MAX_ROOMS];
  std::int32_t open_count = 0;
  for (const std::int32_t worth : work.key) {
    if (worth == 0) continue;
    if (open_count == CompletionOracle::MAX_ROOMS) return false;
    open[open_count++] = worth;
  }
  return work.oracle.decide(sorted_rest(probe, depth), rest, open, open_count, ORACLE_STEPS) ==
         CompletionOracle::Verdict::does_not_fit;
}

// Checks a node on entry: bounds, then the memo. Also records its dominant bin.
bool node_fails(Probe& probe, std::int32_t depth) {
  SearchWorkspace& work = probe.work;
  ++work.counters.nodes;
  work.dominant_bin[at(depth)] = -1;
  const RemainingItems items = remaining(probe, depth);
  const RoomView view{probe.state.bin_room.data(), probe.state.bin_count, work.total_room,
                      work.rooms.largest()};
  if (refuted(items, view)) {
    ++work.counters.refuted_by(Refuter::largest_and_total);
    return true;
  }
  if (work.use_memo ? !cut_rooms(probe, depth, items) : scarce_rooms_refute(probe, depth, items)) {
    ++work.counters.refuted_by(work.use_memo ? Refuter::reachable_fill : Refuter::scarce_rooms);
    return true;
  }
  if (work.use_memo && work.memo.contains(depth, work.key.data(), sorted_key_hash(probe))) {
    ++work.counters.memo_prunes;
    return true;
  }
  if (work.use_memo && oracle_refutes(probe, depth)) {
    ++work.counters.refuted_by(Refuter::completion_oracle);
    work.memo.insert(depth, work.key.data(), sorted_key_hash(probe));
    return true;
  }
  return false;
}

void remember_failure(Probe& probe, std::int32_t depth) {
  if (!probe.work.use_memo) return;
  cut_rooms(probe, depth, remaining(probe, depth));
  probe.work.memo.insert(depth, probe.work.key.data(), sorted_key_hash(probe));
}

// The next bin after `last_bin` worth trying for the item at `depth`, or -1: it must have room,
// and no bin of equal worth may have failed at this node already.
std::int32_t next_bin(Probe& probe, std::int32_t depth, std::int32_t last_bin) {
  SearchWorkspace& work = probe.work;
  const std::int32_t size = probe.state.item_size[at(depth)];
  const auto tried_first = work.tried_rooms.begin() + work.tried_begin[at(depth)];
  for (std::int32_t bin = work.rooms.first_fit(last_bin + 1, size); bin >= 0;
       bin = work.rooms.first_fit(bin + 1, size)) {
    const std::int32_t worth = room_worth(probe, depth, probe.state.bin_room[at(bin)]);
    if (std::find(tried_first, work.tried_rooms.end(), worth) == work.tried_rooms.end()) {
      return bin;
    }
    ++work.counters.symmetry_skips;
  }
  return -1;
}

}  // namespace

bool place_prefix(PackingState& state, SearchWorkspace& work, std::int32_t count) {
  assert(count >= 1 && count <= state.item_count);
  assert(rooms_consistent(state, work, count - 1));
  ++work.counters.exact_searches;
  sum_prefix(state, work, count);
  if (work.tried_begin.size() <= at(count)) {
    const std::size_t depths = std::max(at(count) + 1, 2 * work.tried_begin.size());
    work.tried_begin.resize(depths);
    work.saved_bins.resize(depths);
    work.rest_largest.resize(depths);
    work.rest_smallest.resize(depths);
    work.dominant_bin.resize(depths);
    work.impure.resize(depths);
  }
  Probe probe{state, work, count, count};
  work.rest_largest[at(count)] = 0;
  work.rest_smallest[at(count)] = std::numeric_limits<std::int32_t>::max();
  work.sums.reset(work.capacity_largest, count);

  // The whole prefix against the empty bins: most infeasible prefixes end here.
  const RoomView empty{work.capacity.data(), state.bin_count, work.capacity_total,
                       work.capacity_largest};
  if (refuted(remaining(probe, 0), empty)) {
    ++work.counters.refuted_by(Refuter::largest_and_total);
    return false;
  }

  // Keep the known placement, in case this prefix turns out infeasible.
  std::copy(state.item_bin.begin(), state.item_bin.begin() + (count - 1), work.saved_bins.begin());

  // Resume the exhaustive search where it stands on the known placement: everything before it
  // in search order has already failed for the shorter prefix, hence for this one. Frames below
  // the deepest one are resumed with no record of tried rooms, which only means fewer skips.
  work.tried_rooms.clear();
  std::fill(work.tried_begin.begin(), work.tried_begin.begin() + count, 0);
  // The resumed frames' earlier bins were ruled out under the equal-size rule below, so their
  // failures are not facts about their rooms alone.
  std::fill(work.impure.begin(), work.impure.begin() + count, 1);
  std::int32_t depth = count - 1;
  std::int32_t checked_from = depth;  // nodes at depths >= this have been checked
  std::int32_t last_bin = -1;         // the bin last tried at `depth`, -1 for none yet
  bool entering = true;
  while (depth < count) {
    bool failed = false;
    if (entering) {
      work.tried_begin[at(depth)] = static_cast<std::int32_t>(work.tried_rooms.size());
      work.impure[at(depth)] = 0;
      failed = node_fails(probe, depth);
    } else if (depth < checked_from) {
      checked_from = depth;
      failed = node_fails(probe, depth);
    }
    // Once the dominant child has failed, so has the node.
    const std::int32_t dominant = work.dominant_bin[at(depth)];
    if (!failed && dominant >= 0 && dominant <= last_bin) {
      failed = true;
      ++work.counters.dominance_cuts;
    }
    // Two items of equal size at consecutive positions: in the smallest placement the second
    // never has a lower bin than the first, or exchanging them would give a smaller one.
    const std::int32_t size = state.item_size[at(depth)];
    const std::int32_t floor_bin =
        depth > 0 && state.item_size[at(depth) - 1] == size ? state.item_bin[at(depth) - 1] : 0;
    const std::int32_t bin =
        failed ? -1 : next_bin(probe, depth, std::max(last_bin, floor_bin - 1));
    if (bin >= 0) {
      place(state, work, depth, bin);
      ++depth;
      last_bin = -1;
      entering = true;
      continue;
    }
    // Every bin failed at this node. Bins skipped by the equal-size rule make the failure a
    // fact about this path, which the memo must not learn.
    if (floor_bin > 0 && work.rooms.first_fit(0, size) < floor_bin) work.impure[at(depth)] = 1;
    if (!failed && work.impure[at(depth)] == 0) remember_failure(probe, depth);
    work.tried_rooms.resize(at(work.tried_begin[at(depth)]));
    if (depth == 0) {
      // No placement of the prefix exists: put the known placement back.
      for (std::int32_t p = 0; p < count - 1; ++p) place(state, work, p, work.saved_bins[at(p)]);
      assert(rooms_consistent(state, work, count - 1));
      return false;
    }
    const bool impure = work.impure[at(depth)] != 0;
    --depth;
    ++work.counters.backtracks;
    work.counters.longest_unwind =
        std::max<std::int64_t>(work.counters.longest_unwind, count - 1 - depth);
    if (impure) work.impure[at(depth)] = 1;
    last_bin = state.item_bin[at(depth)];
    unplace(state, work, depth);
    work.tried_rooms.push_back(room_worth(probe, depth, state.bin_room[at(last_bin)]));
    entering = false;
  }
  assert(rooms_consistent(state, work, count));
  return true;
}

}  // namespace binpack
