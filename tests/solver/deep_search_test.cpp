// Instances whose search nests hundreds of thousands of positions deep: far past what a call
// stack of one frame per position could take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "oracle/literal_search.h"
#include "packed_state.h"
#include "solver/order_by_size.h"
#include "solver/pack_items.h"

namespace binpack {
namespace {

using oracle::Instance;

// The bin of every input index in the final state, NO_BIN for the dropped ones.
std::vector<std::int32_t> bins_by_origin(const PackingState& state) {
  std::vector<std::int32_t> bin(state.item_bin.size());
  for (std::size_t p = 0; p < bin.size(); ++p) {
    bin[static_cast<std::size_t>(state.item_origin[p])] = state.item_bin[p];
  }
  return bin;
}

PackingState pack(const Instance& instance) {
  PackingState state = oracle::state_of(instance);
  EXPECT_TRUE(order_by_size(state));
  EXPECT_TRUE(pack_items(state));
  return state;
}

TEST(DeepSearch, EverythingInOneBin) {
  constexpr std::int32_t N = 300000;
  std::mt19937_64 random(0xb16b1u);
  Instance instance{{2147483647}, std::vector<std::int32_t>(N)};
  for (auto& s : instance.size) s = std::uniform_int_distribution<std::int32_t>(1, 7000)(random);

  const PackingState state = pack(instance);
  EXPECT_TRUE(testing::check_packed(instance, state).empty());
  EXPECT_EQ(std::count(state.item_bin.begin(), state.item_bin.end(), 0), N);
}

TEST(DeepSearch, AlmostEverythingDropped) {
  constexpr std::int32_t N = 200000;
  constexpr std::int32_t FITTING = 10;
  std::mt19937_64 random(0xd409u);
  Instance instance{{FITTING}, std::vector<std::int32_t>(N, FITTING + 1)};
  std::fill(instance.size.begin(), instance.size.begin() + FITTING, 1);
  std::shuffle(instance.size.begin(), instance.size.end(), random);

  const PackingState state = pack(instance);
  EXPECT_EQ(testing::check_packed(instance, state).size(), static_cast<std::size_t>(N - FITTING));
  const std::vector<std::int32_t> bin = bins_by_origin(state);
  for (std::size_t k = 0; k < bin.size(); ++k) {
    ASSERT_EQ(bin[k], instance.size[k] == 1 ? 0 : NO_BIN) << "input index " << k;
  }
}

// A deep prefix that no bound refutes: every one of the items of size 11 must be taken out of the
// large bin again before the search knows that the third size 6 fits nowhere.
TEST(DeepSearch, InfeasiblePrefixBacksUpToTheRoot) {
  constexpr std::int32_t K = 200000;
  Instance instance{{10, 10, 11 * K}, std::vector<std::int32_t>(K, 11)};
  instance.size.insert(instance.size.end(), {6, 6, 6});

  const PackingState state = pack(instance);
  EXPECT_EQ(testing::check_packed(instance, state), std::vector<std::int32_t>{K + 2});
  const std::vector<std::int32_t> bin = bins_by_origin(state);
  EXPECT_EQ(std::count(bin.begin(), bin.begin() + K, 2), K);
  EXPECT_EQ(std::vector<std::int32_t>(bin.begin() + K, bin.end()),
            (std::vector<std::int32_t>{0, 1, NO_BIN}));
}

}  // namespace
}  // namespace binpack
