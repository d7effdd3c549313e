// The sweep over pairs against the branch and bound it stands in for: wherever a room holds at
// most two items, the same weight and the same selection, ties included, since the selection
// becomes the LP's next pattern. Sizes and weights small enough to tie often, weights that follow
// the sizes as the LP's come to, and magnitudes near the limits (weights near 2^31, rooms near
// 2^32), where a sum or a difference that overflowed would show.
#include "solver/knapsack/knapsack_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "solver/knapsack/knapsack.h"
#include "support/random_draws.h"

namespace binpack {
namespace {

using testing::Random;

std::int64_t draw(Random& random, std::int64_t low, std::int64_t high) {
  return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

struct Family {
  const char* name;
  std::int64_t largest_size;
  std::int64_t smallest_weight;  // weights are drawn from here to largest_weight, or follow the
  std::int64_t largest_weight;   // sizes: weight = size * largest_weight / largest_size
  bool weights_follow_sizes;
  std::int64_t weight_steps;  // where positive, weights that follow the sizes are rounded down to
                              // this many steps, as the LP's proofs often weigh the items
};

// The three smallest items' total, by sorting every item: at most two fit below it.
std::int64_t three_smallest(const std::vector<KnapsackClass>& classes) {
  std::vector<std::int64_t> items;
  for (const KnapsackClass& k : classes) {
    if (k.weight == 0) continue;
    for (std::int32_t n = 0; n < k.count && n < 3; ++n) items.push_back(k.size);
  }
  if (items.size() < 3) return std::numeric_limits<std::int64_t>::max();
  std::sort(items.begin(), items.end());
  return items[0] + items[1] + items[2];
}

TEST(KnapsackPairs, SameWeightAndSelectionAsTheSearch) {
  const Family families[] = {
      {"small, with ties", 20, 1, 6, false, 0},
      {"weights follow the sizes", 1000, 0, 1000, true, 0},
      // Many classes above half the room weigh the same: the sweep walks only the smallest of
      // them, and the ties among pairs are many.
      {"weights in a few steps of the sizes", 1000, 0, 1000, true, 4},
      {"weights near 2^31, rooms near 2^32", (std::int64_t{1} << 31) - 1,
       (std::int64_t{1} << 31) - 64, (std::int64_t{1} << 31) - 1, false, 0},
      {"weights near 2^31 that follow sizes near 2^31", (std::int64_t{1} << 31) - 1, 0,
       (std::int64_t{1} << 31) - 1, true, 0},
  };
  Random random(0x9a125);
  Knapsack knapsack;
  std::vector<std::int32_t> swept;
  std::vector<std::int32_t> searched;
  for (const Family& family : families) {
    int asked = 0;
    for (int round = 0; round < 400; ++round) {
      // Distinct sizes, as the LP's classes have; some classes weigh nothing or are used up.
      std::set<std::int64_t> sizes;
      for (int c = static_cast<int>(draw(random, 1, 12)); c > 0; --c) {
        sizes.insert(draw(random, 1, family.largest_size));
      }
      std::vector<KnapsackClass> classes;
      for (const std::int64_t size : sizes) {
        std::int64_t weight = family.weights_follow_sizes
                                  ? size * family.largest_weight / family.largest_size
                                  : draw(random, family.smallest_weight, family.largest_weight);
        if (family.weight_steps > 0) {
          const std::int64_t step = family.largest_weight / family.weight_steps;
          weight = (weight / step + 1) * step;
        }
        classes.push_back({size, static_cast<std::int32_t>(draw(random, 0, 3)),
                           round % 5 == 0 && draw(random, 0, 3) == 0 ? 0 : weight});
      }
      knapsack.prepare(classes);
      const std::int64_t below = three_smallest(classes);
      for (int ask = 0; ask < 6; ++ask) {
        const std::int64_t room = draw(random, 0, std::min(below, 2 * family.largest_size + 1));
        ASSERT_EQ(knapsack.holds_at_most_two(room), room < below) << family.name;
        if (!knapsack.holds_at_most_two(room)) continue;
        ++asked;
        const Knapsack::Best pair = knapsack.best_prepared(room, 1 << 22, &swept);
        const Knapsack::Best search = knapsack.search_prepared(room, 1 << 22, &searched);
        ASSERT_TRUE(search.exact) << family.name << " round " << round;
        EXPECT_TRUE(pair.exact);
        EXPECT_EQ(pair.weight, search.weight) << family.name << " round " << round;
        EXPECT_EQ(pair.found, search.weight) << family.name << " round " << round;
        EXPECT_EQ(swept, searched) << family.name << " round " << round << " room " << room;
      }
    }
    EXPECT_GT(asked, 1000) << family.name << ": too few rooms held at most two items";
  }
}

// Where the heaviest item fits with nothing else, it beats every pair that does fit; where a
// pair and a single item weigh the same, the search finds the one whose earlier class comes
// first, and two items of one class before that class with a later one.
TEST(KnapsackPairs, SingleItemsBesidePairs) {
  struct Case {
    const char* name;
    std::vector<KnapsackClass> classes;  // in the order offered
    std::int64_t room;
    KnapsackPairs::Pair expected;
  };
  const Case cases[] = {
      {"a heavy item alone", {{90, 1, 100}, {10, 2, 1}}, 95, {100, 0, -1}},
      {"nothing fits", {{90, 1, 100}, {10, 2, 1}}, 9, {0, -1, -1}},
      {"a pair ties a single item offered later",
       {{10, 1, 5}, {20, 1, 5}, {40, 1, 10}},
       45,
       {10, 0, 1}},
      {"a single item ties a pair offered later",
       {{40, 1, 10}, {10, 1, 5}, {20, 1, 5}},
       45,
       {10, 0, -1}},
      {"two of a class before it with another", {{10, 2, 5}, {12, 1, 5}}, 22, {10, 0, 0}},
      {"one of a class is not two", {{10, 1, 5}, {12, 1, 5}}, 22, {10, 0, 1}},
  };
  KnapsackPairs pairs;
  for (const Case& c : cases) {
    pairs.clear();
    for (const KnapsackClass& k : c.classes) pairs.add(k);
    const KnapsackPairs::Pair best = pairs.best(c.room);
    EXPECT_EQ(best.weight, c.expected.weight) << c.name;
    EXPECT_EQ(best.first, c.expected.first) << c.name;
    EXPECT_EQ(best.second, c.expected.second) << c.name;
  }
}

}  // namespace
}  // namespace binpack
