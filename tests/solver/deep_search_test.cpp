// Instances whose search backs up through up to hundreds of thousands of positions in one go: far
// past what a call stack of one frame per position could take. The search counters show that the
// backtracking search really ran that deep, rather than first fit or a bound settling the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "packed_state.h"
#include "solver/base/search_counters.h"
#include "solver/search/order_by_size.h"
#include "solver/search/pack_items.h"
#include "support/instance.h"

namespace binpack {
namespace {

using testing::Instance;

// The bin of every input index in the final state, NO_BIN for the dropped ones.
std::vector<std::int32_t> bins_by_origin(const PackingState& state) {
  std::vector<std::int32_t> bin(state.item_bin.size());
  for (std::size_t p = 0; p < bin.size(); ++p) {
    bin[static_cast<std::size_t>(state.item_origin[p])] = state.item_bin[p];
  }
  return bin;
}

PackingState pack(const Instance& instance, SearchCounters& counters) {
  PackingState state = testing::state_of(instance);
  EXPECT_TRUE(order_by_size(state));
  EXPECT_TRUE(pack_items(state, &counters));
  return state;
}

// K items of 11 and three of 6 into bins of 12, 10 and 11K. First fit puts the first 11 into bin
// 0 and the others into bin 2, leaving no bin for the third 6. Only moving the first 11 to bin 2
// frees bin 0 for two of the 6s, and the search learns that only after taking every other 11 out
// again: none of them has another bin. Every item fits in the end.
Instance first_item_must_move(std::int32_t k) {
  Instance instance{{12, 10, 11 * k}, std::vector<std::int32_t>(static_cast<std::size_t>(k), 11)};
  instance.size.insert(instance.size.end(), {6, 6, 6});
  return instance;
}

TEST(DeepSearch, FirstItemMovesAfterEveryOtherIsTakenOut) {
  constexpr std::int32_t K = 300000;
  const Instance instance = first_item_must_move(K);

  SearchCounters counters;
  const PackingState state = pack(instance, counters);
  EXPECT_TRUE(testing::check_packed(instance, state).empty());
  const std::vector<std::int32_t> bin = bins_by_origin(state);
  EXPECT_EQ(std::count(bin.begin(), bin.begin() + K, 2), K);
  EXPECT_EQ(std::vector<std::int32_t>(bin.begin() + K, bin.end()),
            (std::vector<std::int32_t>{0, 0, 1}));

  EXPECT_EQ(counters.attempts, 1u);
  EXPECT_GE(counters.exact_searches, 1u);
  // From the third 6 back to the first 11: every position of the prefix but the last.
  EXPECT_EQ(counters.longest_unwind, K + 2);
  EXPECT_GE(counters.backtracks, static_cast<std::uint64_t>(K) + 2);
  EXPECT_GE(counters.nodes, static_cast<std::uint64_t>(K));
}

// The same deep search, followed by three times as many items of 5 that the room left over (4
// units) cannot take: the search must back up through the whole prefix once, and then drop every
// 5, each behind a placed prefix of a hundred thousand items. A drop must cost no more than its
// probe, whatever the prefix behind it, or this takes hours.
TEST(DeepSearch, AlmostEverythingDropped) {
  constexpr std::int32_t K = 100000;
  constexpr std::int32_t FIVES = 3 * K;
  Instance instance = first_item_must_move(K);
  instance.size.insert(instance.size.end(), FIVES, 5);

  SearchCounters counters;
  const PackingState state = pack(instance, counters);
  EXPECT_EQ(testing::check_packed(instance, state).size(), static_cast<std::size_t>(FIVES));
  const std::vector<std::int32_t> bin = bins_by_origin(state);
  EXPECT_EQ(std::count(bin.begin(), bin.begin() + K, 2), K);
  EXPECT_EQ(std::vector<std::int32_t>(bin.begin() + K, bin.begin() + K + 3),
            (std::vector<std::int32_t>{0, 0, 1}));
  EXPECT_EQ(std::count(bin.begin() + K + 3, bin.end(), NO_BIN), FIVES);

  EXPECT_EQ(counters.attempts, static_cast<std::uint64_t>(FIVES) + 1);
  EXPECT_GE(counters.exact_searches, 1u);
  EXPECT_EQ(counters.longest_unwind, K + 2);
  EXPECT_GE(counters.backtracks, static_cast<std::uint64_t>(K) + 2);
}

// A deep prefix that no bound refutes up front: every one of the large items must be taken out of
// the large bin again before the search knows that the third size 6 fits nowhere. Their sizes
// take hundreds of distinct values, more than the pattern LP takes on, so the proof is the
// search's own.
TEST(DeepSearch, InfeasiblePrefixBacksUpToTheRoot) {
  constexpr std::int32_t K = 200000;
  Instance instance{{10, 10, 0}, {}};
  for (std::int32_t i = 0; i < K; ++i) {
    instance.size.push_back(11 + i % 500);
    instance.capacity[2] += instance.size.back();
  }
  instance.size.insert(instance.size.end(), {6, 6, 6});

  SearchCounters counters;
  const PackingState state = pack(instance, counters);
  EXPECT_EQ(testing::check_packed(instance, state), std::vector<std::int32_t>{K + 2});
  const std::vector<std::int32_t> bin = bins_by_origin(state);
  EXPECT_EQ(std::count(bin.begin(), bin.begin() + K, 2), K);
  EXPECT_EQ(std::vector<std::int32_t>(bin.begin() + K, bin.end()),
            (std::vector<std::int32_t>{0, 1, NO_BIN}));

  EXPECT_EQ(counters.attempts, 2u);
  EXPECT_GE(counters.exact_searches, 1u);
  EXPECT_EQ(counters.longest_unwind, K + 2);
  EXPECT_GE(counters.backtracks, static_cast<std::uint64_t>(K) + 2);
}

}  // namespace
}  // namespace binpack
