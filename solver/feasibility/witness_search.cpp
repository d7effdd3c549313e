// A stand-in for the order-free witness search: the items the hint places where they still fit,
// then first fit decreasing for the rest; failing that, first fit decreasing and best fit
// decreasing from scratch. Each may move one placed item to make room for an item that fits
// nowhere. It finds little more than a greedy pass finds.
#include "solver/feasibility/witness_search.h"

#include <algorithm>

#include "solver/base/index.h"
#include "solver/node/room_tree.h"

namespace binpack {

namespace {

// Makes room for an item of size `size` that fits no bin by moving one placed item to another
// bin: the first placed item whose bin, without it, takes the new one, and that fits elsewhere.
// Returns the bin freed for the new item, or -1. A step per placed item looked at.
std::int32_t move_one(std::span<const std::int32_t> sizes, std::span<std::int32_t> bin_of,
                      const std::vector<std::int32_t>& placed, RoomTree& tree, std::int32_t size,
                      std::uint64_t work_limit, std::uint64_t& work) {
  for (const std::int32_t j : placed) {
    if (++work > work_limit) return -1;
    const std::int32_t from = bin_of[at(j)];
    const std::int32_t moved = sizes[at(j)];
    if (tree.room(from) + moved < size) continue;
    std::int32_t to = tree.first_fit(0, moved);
    if (to == from) to = tree.first_fit(from + 1, moved);
    if (to < 0) continue;
    tree.set(to, tree.room(to) - moved);
    tree.set(from, tree.room(from) + moved);
    bin_of[at(j)] = to;
    return from;
  }
  return -1;
}

// One greedy pass: hinted items first where they fit, the others largest first into the lowest
// bin with room, or into a bin one move of a placed item frees. Counts a step per item and per
// level of the room tree it descends.
bool greedy_pass(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
                 std::span<const std::int32_t> hint, std::span<std::int32_t> bin_of,
                 std::vector<std::int32_t>& order, bool best_fit, std::uint64_t work_limit,
                 std::uint64_t& work) {
  std::vector<std::int32_t> room(rooms.begin(), rooms.end());
  std::vector<std::int32_t> placed;
  order.clear();
  const auto bins = static_cast<std::int32_t>(rooms.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::int32_t b = hint.empty() ? -1 : hint[i];
    if (b >= 0 && b < bins && room[at(b)] >= sizes[i]) {
      room[at(b)] -= sizes[i];
      bin_of[i] = b;
      placed.push_back(static_cast<std::int32_t>(i));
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
    if (work > work_limit) return false;
    std::int32_t b = tree.first_fit(0, sizes[at(i)]);
    if (b < 0) b = move_one(sizes, bin_of, placed, tree, sizes[at(i)], work_limit, work);
    if (b < 0) return false;
    if (best_fit) {
      for (std::int32_t c = b + 1; c < static_cast<std::int32_t>(rooms.size()); ++c) {
        if (tree.room(c) >= sizes[at(i)] && tree.room(c) < tree.room(b)) b = c;
      }
    }
    tree.set(b, tree.room(b) - sizes[at(i)]);
    bin_of[at(i)] = b;
    placed.push_back(i);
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
  if (greedy_pass(sizes, rooms, hint, bin_of, order, false, work_limit, last_work_)) return true;
  if (!hint.empty() && last_work_ < work_limit &&
      greedy_pass(sizes, rooms, {}, bin_of, order, false, work_limit, last_work_)) {
    return true;
  }
  return last_work_ < work_limit &&
         greedy_pass(sizes, rooms, {}, bin_of, order, true, work_limit, last_work_);
}

}  // namespace binpack
