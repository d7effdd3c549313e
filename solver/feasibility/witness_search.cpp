// A stand-in for the order-free witness search: the items the hint places where they still fit,
// then first fit decreasing for the rest; failing that, first fit decreasing and best fit
// decreasing from scratch. It finds only what a greedy pass finds.
#include "solver/feasibility/witness_search.h"

#include <algorithm>

#include "solver/room_tree.h"

namespace binpack {

namespace {

std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// One greedy pass: hinted items first where they fit, the others largest first into the lowest
// bin with room. Counts a step per item and per level of the room tree it descends.
bool greedy_pass(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
                 std::span<const std::int32_t> hint, std::span<std::int32_t> bin_of,
                 std::vector<std::int32_t>& order, bool best_fit, std::uint64_t& work) {
  std::vector<std::int32_t> room(rooms.begin(), rooms.end());
  order.clear();
  const auto bins = static_cast<std::int32_t>(rooms.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::int32_t b = hint.empty() ? -1 : hint[i];
    if (b >= 0 && b < bins && room[at(b)] >= sizes[i]) {
      room[at(b)] -= sizes[i];
      bin_of[i] = b;
    } else {
      order.push_back(static_cast<std::int32_t>(i));
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int32_t a, std::int32_t b) { return sizes[at(a)] > sizes[at(b)]; });
  RoomTree tree;
  tree.assign(room);
  std::uint64_t depth = 1;
  while ((std::size_t{1} << depth) < rooms.size()) ++depth;
  for (const std::int32_t i : order) {
    work += best_fit ? rooms.size() : depth + 1;
    std::int32_t b = tree.first_fit(0, sizes[at(i)]);
    if (b < 0) return false;
    if (best_fit) {
      for (std::int32_t c = b + 1; c < static_cast<std::int32_t>(rooms.size()); ++c) {
        if (tree.room(c) >= sizes[at(i)] && tree.room(c) < tree.room(b)) b = c;
      }
    }
    tree.set(b, tree.room(b) - sizes[at(i)]);
    bin_of[at(i)] = b;
  }
  return true;
}

}  // namespace

bool WitnessSearch::find(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
                         std::span<const std::int32_t> hint, std::span<std::int32_t> bin_of,
                         std::uint64_t work_limit) {
  last_work_ = 0;
  if (sizes.empty()) return true;
  if (rooms.empty()) return false;
  std::vector<std::int32_t> order;
  if (greedy_pass(sizes, rooms, hint, bin_of, order, false, last_work_)) return true;
  if (!hint.empty() && last_work_ < work_limit &&
      greedy_pass(sizes, rooms, {}, bin_of, order, false, last_work_)) {
    return true;
  }
  return last_work_ < work_limit && greedy_pass(sizes, rooms, {}, bin_of, order, true, last_work_);
}

}  // namespace binpack
