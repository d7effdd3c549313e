#include "solver/bounds/lp_question.h"

#include <algorithm>
#include <functional>
#include <span>

namespace binpack {

// Groups `count` sizes into classes with their demands, largest first.
void group_sizes(const std::int32_t* size, std::int32_t count, std::vector<SizeDemand>& classes,
                 std::vector<std::int32_t>& scratch) {
  // The items of a node are in search order, largest first, unless drops have moved some.
  const std::int32_t* sorted = size;
  if (!std::is_sorted(size, size + count, std::greater<>())) {
    scratch.assign(size, size + count);
    std::sort(scratch.begin(), scratch.end(), std::greater<>());
    sorted = scratch.data();
  }
  classes.clear();
  for (const std::int32_t size : std::span(sorted, static_cast<std::size_t>(count))) {
    if (classes.empty() || classes.back().size != size) classes.push_back({size, 0});
    ++classes.back().demand;
  }
}

void group_sorted_sizes(const std::int32_t* size, std::int32_t count,
                        std::vector<SizeDemand>& classes) {
  classes.clear();
  for (std::int32_t begin = 0; begin < count;) {
    const std::int32_t s = size[begin];
    // The end of the run of s: by doubling past positions that hold s, then by halving.
    std::int32_t known = begin;  // holds s
    std::int32_t step = 1;
    while (known + step < count && size[known + step] == s) {
      known += step;
      step *= 2;
    }
    const std::int32_t* end =
        std::partition_point(size + known + 1, size + std::min(count, known + step),
                             [s](std::int32_t v) { return v == s; });
    const auto next = static_cast<std::int32_t>(end - size);
    classes.push_back({s, next - begin});
    begin = next;
  }
}

// Groups `count` rooms into classes of equal rooms, largest first, leaving out those below
// `smallest`.
void group_rooms(const std::int32_t* room, std::int32_t count, std::int32_t smallest,
                 std::vector<RoomSupply>& classes, std::vector<std::int32_t>& scratch) {
  // Most bins of a node deep in the search are full: leave them out before sorting.
  scratch.clear();
  for (const std::int32_t r : std::span(room, static_cast<std::size_t>(count))) {
    if (r >= smallest) scratch.push_back(r);
  }
  std::sort(scratch.begin(), scratch.end(), std::greater<>());
  classes.clear();
  for (const std::int32_t r : scratch) {
    if (classes.empty() || classes.back().room != r) classes.push_back({r, 0});
    ++classes.back().count;
  }
}

}  // namespace binpack
