// The size ordering, checked position by position: sizes and input indexes must come out exactly
// as the selection sort leaves them, ties and instability included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "instance_families.h"
#include "oracle/literal_search.h"
#include "solver/search/order_by_size.h"

namespace binpack {
namespace {

using Sizes = std::vector<std::int32_t>;

struct OrderCase {
  Sizes size;
  Sizes want_size;
  Sizes want_origin;
};

// The ordering may touch item_size and item_origin only, and item_bin, which no bin has been
// chosen for yet, as scratch: it must leave every item without one.
void expect_rest_untouched(const PackingState& before, const PackingState& after) {
  EXPECT_EQ(after.bin_count, before.bin_count);
  EXPECT_EQ(after.bin_room, before.bin_room);
  EXPECT_EQ(after.item_count, before.item_count);
  EXPECT_EQ(after.item_bin, std::vector<std::int32_t>(before.item_size.size(), NO_BIN));
  EXPECT_EQ(after.deepest_failure, before.deepest_failure);
}

// A state over `size` whose bins hold values the ordering has no business changing, and whose
// item_bin holds values it must not leave behind.
PackingState marked_state(const Sizes& size) {
  PackingState state = testing::state_of({{7, 3, 9}, size});
  for (std::size_t p = 0; p < size.size(); ++p)
    state.item_bin[p] = static_cast<std::int32_t>(p % 3);
  state.deepest_failure = 5;
  return state;
}

TEST(OrderBySize, SmallCases) {
  const std::vector<OrderCase> cases = {
      {{4}, {4}, {0}},
      {{4, 4, 4}, {4, 4, 4}, {0, 1, 2}},
      {{3, 3, 5}, {5, 3, 3}, {2, 1, 0}},
      {{1, 2, 3, 4}, {4, 3, 2, 1}, {3, 2, 1, 0}},
      {{2, 5, 2, 5}, {5, 5, 2, 2}, {1, 3, 2, 0}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.size));
    PackingState state = marked_state(c.size);
    const PackingState before = state;
    ASSERT_TRUE(order_by_size(state));
    EXPECT_EQ(state.item_size, c.want_size);
    EXPECT_EQ(state.item_origin, c.want_origin);
    expect_rest_untouched(before, state);
  }
}

// Arrays drawn from a handful of values, so nearly every step of the sort meets ties, in shapes
// that stress the bookkeeping of equal sizes: random, long runs, sorted either way.
Sizes random_sizes(std::mt19937_64& random, std::int32_t length) {
  auto pick = [&](std::int32_t low, std::int32_t high) {
    return testing::uniform(random, low, high);
  };
  std::vector<std::int32_t> palette(static_cast<std::size_t>(pick(1, 5)));
  for (auto& v : palette) v = pick(1, 2147483647);
  if (pick(0, 1) == 0) {
    for (auto& v : palette) v = pick(1, 6);
  }
  auto any_value = [&] {
    return palette[static_cast<std::size_t>(
        pick(0, static_cast<std::int32_t>(palette.size()) - 1))];
  };

  Sizes size;
  size.reserve(static_cast<std::size_t>(length));
  switch (pick(0, 3)) {
    case 0:  // independent draws
      while (static_cast<std::int32_t>(size.size()) < length) size.push_back(any_value());
      break;
    case 1:  // runs of equal values, some of them very long
      while (static_cast<std::int32_t>(size.size()) < length) {
        const std::int32_t run = std::min(length - static_cast<std::int32_t>(size.size()),
                                          pick(0, 3) == 0 ? pick(1, length) : pick(1, 8));
        size.insert(size.end(), static_cast<std::size_t>(run), any_value());
      }
      break;
    case 2:  // already largest first
      while (static_cast<std::int32_t>(size.size()) < length) size.push_back(any_value());
      std::sort(size.begin(), size.end(), std::greater<>());
      break;
    default:  // smallest first
      while (static_cast<std::int32_t>(size.size()) < length) size.push_back(any_value());
      std::sort(size.begin(), size.end());
      break;
  }
  return size;
}

TEST(OrderBySize, MatchesSelectionSortOnHeavyTies) {
  std::mt19937_64 random(0x0dde5eedu);
  for (int round = 0; round < 300; ++round) {
    // Mostly short arrays, where every shape is covered many times, and a few long ones.
    const std::int32_t length =
        round % 20 == 0 ? testing::uniform(random, 1000, 3000) : testing::uniform(random, 1, 80);
    const Sizes size = random_sizes(random, length);

    PackingState state = marked_state(size);
    const PackingState before = state;
    PackingState want = state;
    oracle::literal_order_by_size(want);
    ASSERT_TRUE(order_by_size(state));
    ASSERT_EQ(state.item_size, want.item_size) << "round " << round;
    ASSERT_EQ(state.item_origin, want.item_origin)
        << "round " << round << ", sizes " << ::testing::PrintToString(size);
    expect_rest_untouched(before, state);
  }
}

}  // namespace
}  // namespace binpack
