// The counting proof of the LP refuter against the literal reference: every set it proves
// infeasible has no placement, a table of small cases shows which rooms hold how many, and the
// random family shows it proving sets where dividing each room by the size alone would not.
#include "solver/bounds/size_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "instance_families.h"
#include "oracle/literal_search.h"
#include "solver/bounds/lp_question.h"

namespace binpack {
namespace {

using testing::Instance;
using testing::Random;
using testing::uniform;

bool counts_refute(const Instance& in) {
  std::vector<SizeDemand> sizes;
  std::vector<RoomSupply> rooms;
  std::vector<std::int32_t> scratch;
  group_sizes(in.size.data(), static_cast<std::int32_t>(in.size.size()), sizes, scratch);
  group_rooms(in.capacity.data(), static_cast<std::int32_t>(in.capacity.size()),
              sizes.empty() ? 0 : sizes.back().size, rooms, scratch);
  return size_counts_refute(sizes, rooms);
}

bool fits(const Instance& in) {
  return oracle::literal_assignment(in).find("-1") == std::string::npos;
}

// The same count with every room of r taking r / t items of size t or more: what the proof
// would be without the rule that a room below the two smallest such items' total takes one.
bool divided_rooms_refute(const Instance& in) {
  std::vector<std::int32_t> sizes = in.size;
  std::sort(sizes.begin(), sizes.end(), std::greater<>());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::int64_t places = 0;
    for (const std::int32_t room : in.capacity) places += room / sizes[i];
    if (places < static_cast<std::int64_t>(i) + 1) return true;
  }
  return false;
}

TEST(SizeCounts, Cases) {
  struct Case {
    const char* name;
    Instance in;  // {capacities, sizes}
    bool refuted;
  };
  const std::vector<Case> cases = {
      {"one_to_a_room_below_the_two_smallest", {{45, 45}, {30, 26, 20}}, true},
      {"a_room_of_exactly_the_two_smallest_takes_both", {{46, 45}, {30, 26, 20}}, false},
      {"equal_sizes_two_to_a_room_only_when_twice_fits", {{39}, {20, 20}}, true},
      {"equal_sizes_fitting_twice", {{40}, {20, 20}}, false},
      {"a_large_room_takes_several", {{100}, {30, 30, 30}}, false},
      {"a_shortage_far_down_the_sizes", {{10, 10, 10}, {9, 8, 7, 6}}, true},
      {"rooms_too_small_for_every_item", {{5, 4}, {6}}, true},
      {"no_rooms", {{}, {3}}, true},
      // Infeasible, but not by counting: only the 7 and one 4 cannot share a room.
      {"infeasible_by_sizes_not_counts", {{10, 10}, {7, 4, 4, 4}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(counts_refute(c.in), c.refuted) << c.name;
    if (c.refuted) {
      EXPECT_FALSE(fits(c.in)) << c.name;
    }
  }
}

// Rooms left beside one large item each, and distinct items of a fifth to a half of a bin, more
// than the rooms take: the sets the search meets as it backs up through such bins.
Instance rooms_beside_large_items(Random& random) {
  const std::int32_t c = uniform(random, 90, 110);
  Instance in;
  for (int b = uniform(random, 2, 5); b > 0; --b)
    in.capacity.push_back(c - uniform(random, c / 2 + 1, 3 * c / 4));
  for (int i = uniform(random, 2, 8); i > 0; --i) in.size.push_back(uniform(random, c / 10, c / 2));
  return in;
}

TEST(SizeCounts, ProvesOnlySetsWithoutPlacementAndMoreThanDividedRooms) {
  Random random(0x5c0a7);
  int refuted = 0;
  int beyond_divided = 0;
  for (int round = 0; round < 2000; ++round) {
    const Instance in = rooms_beside_large_items(random);
    if (!counts_refute(in)) continue;
    ++refuted;
    ASSERT_FALSE(fits(in)) << oracle::to_text(in);
    beyond_divided += !divided_rooms_refute(in);
  }
  EXPECT_GT(refuted, 500);
  EXPECT_GT(beyond_divided, 10);
}

}  // namespace
}  // namespace binpack
