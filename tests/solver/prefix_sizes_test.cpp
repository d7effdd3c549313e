// The counted prefix against counting by hand, over runs of drops (an item exchanged with the
// last active one, as the elimination loop does) and prefixes that grow and shrink between asks.
#include "solver/node/prefix_sizes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "instance_families.h"

namespace binpack {
namespace {

using testing::Random;
using testing::uniform;

TEST(PrefixSizes, CountsAndSumsFollowDropsAndLengths) {
  Random random(0x9f1e);
  for (int run = 0; run < 200; ++run) {
    std::vector<std::int32_t> sizes(static_cast<std::size_t>(uniform(random, 1, 60)));
    for (std::int32_t& size : sizes) size = uniform(random, 1, 30);
    PrefixSizes counts;
    counts.reset(sizes);
    auto active = static_cast<std::int32_t>(sizes.size());
    for (int step = 0; step < 40 && active > 0; ++step) {
      if (uniform(random, 0, 2) == 0) {
        const std::int32_t dropped = uniform(random, 0, active - 1);
        --active;
        std::swap(sizes[static_cast<std::size_t>(dropped)],
                  sizes[static_cast<std::size_t>(active)]);
        counts.changed_from(dropped);
      }
      const std::int32_t length = uniform(random, 0, active);
      counts.sync(sizes.data(), length);
      ASSERT_EQ(counts.length(), length);
      for (std::int32_t rank = 0; rank < counts.distinct(); ++rank) {
        std::int32_t want = 0;
        for (std::int32_t p = 0; p < length; ++p) want += sizes[p] == counts.size_of(rank);
        ASSERT_EQ(counts.count_of(rank), want) << "run " << run << ", step " << step;
      }
      for (std::int32_t low = 0; low <= 31; low += uniform(random, 1, 4)) {
        const std::int32_t high = uniform(random, low, 32);
        std::int64_t above = 0;
        std::int64_t between = 0;
        for (std::int32_t p = 0; p < length; ++p) {
          above += sizes[p] > low;
          if (sizes[p] >= low && sizes[p] <= high) between += sizes[p];
        }
        ASSERT_EQ(counts.count_above(low), above) << "run " << run << ", above " << low;
        ASSERT_EQ(counts.sum_between(low, high), between)
            << "run " << run << ", between " << low << " and " << high;
      }
    }
  }
}

}  // namespace
}  // namespace binpack
