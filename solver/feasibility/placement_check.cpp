#include "solver/feasibility/placement_check.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace binpack {

bool is_placement(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
                  std::span<const std::int32_t> bin_of) {
  if (bin_of.size() != sizes.size()) return false;
  std::vector<std::int64_t> left(rooms.begin(), rooms.end());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::int32_t b = bin_of[i];
    if (b < 0 || static_cast<std::size_t>(b) >= rooms.size()) return false;
    left[static_cast<std::size_t>(b)] -= sizes[i];
    if (left[static_cast<std::size_t>(b)] < 0) return false;
  }
  return true;
}

namespace {

bool place_from(const std::vector<std::int32_t>& sizes, std::size_t item,
                std::vector<std::int64_t>& left) {
  if (item == sizes.size()) return true;
  for (std::size_t b = 0; b < left.size(); ++b) {
    if (left[b] < sizes[item]) continue;
    if (std::find(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(b), left[b]) !=
        left.begin() + static_cast<std::ptrdiff_t>(b)) {
      continue;  // an equal room below was tried already
    }
    left[b] -= sizes[item];
    const bool placed = place_from(sizes, item + 1, left);
    left[b] += sizes[item];
    if (placed) return true;
  }
  return false;
}

}  // namespace

bool exists_placement(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms) {
  assert(sizes.size() <= ENUMERATION_ITEMS_MOST && rooms.size() <= ENUMERATION_ROOMS_MOST);
  std::vector<std::int32_t> sorted(sizes.begin(), sizes.end());
  std::sort(sorted.begin(), sorted.end(), std::greater<>());
  std::vector<std::int64_t> left(rooms.begin(), rooms.end());
  return place_from(sorted, 0, left);
}

}  // namespace binpack
