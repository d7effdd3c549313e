// The order-free witness search: whatever it returns is a placement; it is deterministic, starts
// from a hint, finds the packings that bins cut into pieces are known to have (at scale and with
// values near 2^31), and stops within its work limit; its exchange search with item weights
// places random questions with a few units to spare.
#include "solver/feasibility/witness_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "solver/feasibility/exchange_search.h"
#include "solver/feasibility/greedy_packers.h"
#include "solver/feasibility/partial_placement.h"
#include "solver/feasibility/work_budget.h"
#include "support/random_draws.h"

namespace binpack {
namespace {

using testing::cut_bins;
using testing::Instance;
using testing::Random;
using testing::uniform;
using Numbers = std::vector<std::int32_t>;

// Empty when bin_of places every item within every room; else what is wrong.
std::string placement_fault(const Instance& in, const Numbers& bin_of) {
  std::vector<std::int64_t> load(in.capacity.size(), 0);
  for (std::size_t i = 0; i < in.size.size(); ++i) {
    const std::int32_t bin = bin_of[i];
    if (bin < 0 || bin >= static_cast<std::int32_t>(in.capacity.size())) {
      return "item " + std::to_string(i) + " has no bin";
    }
    load[static_cast<std::size_t>(bin)] += in.size[i];
  }
  for (std::size_t b = 0; b < load.size(); ++b) {
    if (load[b] > in.capacity[b]) return "bin " + std::to_string(b) + " over its room";
  }
  return "";
}

Numbers draws(Random& random, std::int32_t count, std::int32_t low, std::int32_t high) {
  Numbers out(static_cast<std::size_t>(count));
  for (auto& v : out) v = uniform(random, low, high);
  return out;
}

struct WitnessFamily {
  const char* name;
  std::uint64_t seed;  // the family's own
  Instance (*make)(Random&);
  bool fits;  // built to fit: the search must find a placement
};

void PrintTo(const WitnessFamily& family, std::ostream* out) {
  *out << family.name;
}

const WitnessFamily kFamilies[] = {
    // Random sets that may or may not fit: only what comes back is checked.
    {"random_small", 0x3a01,
     [](Random& r) {
       return Instance{draws(r, uniform(r, 1, 6), 0, 40), draws(r, uniform(r, 1, 14), 1, 30)};
     },
     false},
    {"random_near_capacity", 0x3b12,
     [](Random& r) {
       Instance in{draws(r, uniform(r, 2, 12), 50, 150), {}};
       std::int64_t room = 0;
       for (const std::int32_t c : in.capacity) room += c;
       for (std::int64_t total = 0; total < room;) {
         in.size.push_back(uniform(r, 1, 90));
         total += in.size.back();
       }
       in.size.pop_back();
       return in;
     },
     false},
    // Bins cut into pieces, exactly full or with a little slack, equal or unequal rooms.
    {"cut_unequal_exact", 0x3c23,
     [](Random& r) { return cut_bins(draws(r, uniform(r, 1, 12), 20, 200), 5, 80, 0, r); }, true},
    {"cut_equal_slack", 0x3d34,
     [](Random& r) {
       return cut_bins(Numbers(static_cast<std::size_t>(uniform(r, 2, 15)), 100), 10, 60,
                       uniform(r, 0, 8), r);
     },
     true},
    {"cut_with_empty_rooms", 0x3e45,
     [](Random& r) {
       Numbers rooms = draws(r, uniform(r, 2, 10), 0, 60);
       rooms[0] = 0;
       return cut_bins(rooms, 1, 25, 0, r);
     },
     true},
    // Rooms near 2^31 with a little slack, and the same exactly full in units of 2^20 (sizes
    // counted in bytes of whole MiB): random exact fits of values this large are number
    // partitions, which no local search settles.
    {"cut_near_int_max_slack", 0x3f56,
     [](Random& r) {
       return cut_bins(draws(r, uniform(r, 2, 8), INT_MAX - 1000, INT_MAX), 1 << 25, 1 << 29,
                       std::int64_t{1} << 24, r);
     },
     true},
    {"cut_whole_mib_near_int_max", 0x4067,
     [](Random& r) {
       Instance in = cut_bins(draws(r, uniform(r, 2, 8), 1900, 2047), 20, 400, 0, r);
       for (auto& c : in.capacity) c *= 1 << 20;
       for (auto& s : in.size) s *= 1 << 20;
       return in;
     },
     true},
    {"tiny_items_in_large_rooms", 0x4178,
     [](Random& r) { return cut_bins(draws(r, 3, 5000, 9000), 1, 20, uniform(r, 0, 500), r); },
     true},
};

class WitnessFamilies : public ::testing::TestWithParam<WitnessFamily> {};

TEST_P(WitnessFamilies, EveryWitnessIsAPlacementAndBuiltFitsAreFound) {
  Random random(GetParam().seed);
  WitnessSearch search;
  for (int draw = 0; draw < 150; ++draw) {
    const Instance in = GetParam().make(random);
    Numbers bin_of(in.size.size(), -7);
    const bool found = search.find(in.size, in.capacity, {}, bin_of, 2'000'000);
    if (found) {
      ASSERT_EQ(placement_fault(in, bin_of), "")
          << "draw " << draw << ": " << ::testing::PrintToString(in);
    } else {
      ASSERT_FALSE(GetParam().fits) << "draw " << draw << ": " << ::testing::PrintToString(in);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, WitnessFamilies, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

// Tight questions at the scale where the greedy passes fail: 100 bins of unequal rooms cut into
// pieces, full to the unit or a few units short, and the same with rooms near 2^31. Pieces of
// 200-900 leave minimum bin slack short, so that the exchange search has to finish the packing.
TEST(WitnessSearch, FindsCutPackingsAtScale) {
  struct Case {
    const char* name;
    std::int32_t room_low, room_high, piece_low, piece_high;
    std::int64_t slack;
    bool needs_exchanges;
  };
  const Case cases[] = {
      {"exact", 500, 1500, 50, 400, 0, false},
      {"slack_20", 500, 1500, 50, 400, 20, false},
      {"large_pieces_exact", 500, 1500, 1, 1000, 0, false},
      {"pieces_200_900_exact", 500, 1500, 200, 900, 0, true},
      {"near_int_max", INT_MAX - 100000, INT_MAX, 1 << 24, 1 << 28, 1 << 22, false},
  };
  Random random(0x5ca1e);
  WitnessSearch search;
  for (const Case& c : cases) {
    int exchanged = 0;
    for (int draw = 0; draw < 4; ++draw) {
      const Instance in = cut_bins(draws(random, 100, c.room_low, c.room_high), c.piece_low,
                                   c.piece_high, c.slack, random);
      Numbers bin_of(in.size.size());
      ASSERT_TRUE(search.find(in.size, in.capacity, {}, bin_of, 200'000'000))
          << c.name << ", draw " << draw;
      ASSERT_EQ(placement_fault(in, bin_of), "") << c.name << ", draw " << draw;
      exchanged += search.last_method() == WitnessSearch::Method::exchange;
    }
    if (c.needs_exchanges) {
      EXPECT_GT(exchanged, 0) << c.name;
    }
  }
}

// Random items of 1-1000 into 40 rooms of 500-1500, largest first, as many as fit by their total
// less one: a few units to spare in all. The exchange search with item weights, from the greedy
// start the witness search gives it, places most of them (not every such prefix can be placed, so
// only what comes back is checked), the same way each time for the same question.
TEST(ExchangeSearch, WeightsPlaceRandomPrefixesShortOfTheirRooms) {
  Random random(0x9e16);
  ExchangeSearch exchange;
  GreedyPackers greedy;
  PartialPlacement placement;
  int found = 0;
  for (int draw = 0; draw < 12; ++draw) {
    Instance in{draws(random, 40, 500, 1500), {}};
    std::int64_t room = 0;
    for (const std::int32_t c : in.capacity) room += c;
    for (std::int64_t total = 0; total <= room; total += in.size.back()) {
      in.size.push_back(uniform(random, 1, 1000));
    }
    std::sort(in.size.begin(), in.size.end(), std::greater<>());
    std::size_t length = 0;
    for (std::int64_t total = 0; total + in.size[length] <= room; total += in.size[length++]) {
    }
    in.size.resize(length - 1);
    Numbers by_room(in.capacity.size());
    std::iota(by_room.begin(), by_room.end(), 0);
    std::sort(by_room.begin(), by_room.end(),
              [&in](std::int32_t a, std::int32_t b) { return in.capacity[a] > in.capacity[b]; });
    bool placed[2] = {false, false};
    std::uint64_t used[2] = {0, 0};
    for (int again = 0; again < 2; ++again) {
      placement.reset(in.size, in.capacity);
      WorkBudget work{10'000'000, 0};
      greedy.minimum_slack(placement, by_room, 2000, work);
      greedy.best_fit(placement, work);
      placed[again] = exchange.run(placement, work, 0x5eed, 4, true);
      used[again] = work.used;
      ASSERT_TRUE(placement.consistent()) << "draw " << draw;
    }
    EXPECT_EQ(placed[1], placed[0]) << "draw " << draw;
    EXPECT_EQ(used[1], used[0]) << "draw " << draw;
    if (!placed[1]) continue;
    Numbers bin_of(in.size.size());
    for (std::size_t i = 0; i < in.size.size(); ++i) {
      bin_of[i] = placement.bin_of(static_cast<std::int32_t>(i));
    }
    ASSERT_EQ(placement_fault(in, bin_of), "") << "draw " << draw;
    ++found;
  }
  EXPECT_GE(found, 7);
}

// Where the items leave room to spare, a greedy pass settles it, at a cost near sorting the
// items, however many bins: tiny items in a few large bins, and 20,000 bins 99% full.
TEST(WitnessSearch, SettlesLooseQuestionsByGreedyPasses) {
  Random random(0x1005e);
  struct Case {
    const char* name;
    Numbers rooms;
    std::int32_t item_high;
    std::int32_t fill_per_mille;
  };
  const Case cases[] = {
      {"tiny_items", Numbers(333, 5050), 100, 999},
      {"many_bins", draws(random, 20000, 500, 1500), 1000, 990},
  };
  WitnessSearch search;
  for (const Case& c : cases) {
    Instance in{c.rooms, {}};
    std::int64_t room = 0;
    for (const std::int32_t r : in.capacity) room += r;
    for (std::int64_t total = 0;;) {
      const std::int32_t size = uniform(random, 1, c.item_high);
      if ((total + size) * 1000 > room * c.fill_per_mille) break;
      in.size.push_back(size);
      total += size;
    }
    Numbers bin_of(in.size.size());
    ASSERT_TRUE(search.find(in.size, in.capacity, {}, bin_of, 1'000'000'000)) << c.name;
    EXPECT_EQ(placement_fault(in, bin_of), "") << c.name;
    EXPECT_NE(search.last_method(), WitnessSearch::Method::exchange) << c.name;
    const std::uint64_t n = in.size.size() + in.capacity.size();
    EXPECT_LE(search.last_work(), 8 * n * std::bit_width(n)) << c.name;
  }
}

TEST(WitnessSearch, SameQuestionSameAnswerAndWork) {
  // Pieces of 200-900 leave the greedy passes short: the exchange search, with its random
  // choices, has to finish every one of these.
  Random random(0xde7e);
  for (int draw = 0; draw < 3; ++draw) {
    const Instance in = cut_bins(draws(random, 60, 500, 1500), 200, 900, 0, random);
    Numbers first(in.size.size());
    Numbers again(in.size.size());
    WitnessSearch search;
    const bool found = search.find(in.size, in.capacity, {}, first, 50'000'000);
    EXPECT_EQ(search.last_method(), WitnessSearch::Method::exchange) << "draw " << draw;
    const std::uint64_t work = search.last_work();
    // Once more on the same object, whose buffers are now warm, and on a fresh one.
    ASSERT_EQ(search.find(in.size, in.capacity, {}, again, 50'000'000), found);
    EXPECT_EQ(search.last_work(), work);
    EXPECT_EQ(again, first);
    WitnessSearch fresh;
    ASSERT_EQ(fresh.find(in.size, in.capacity, {}, again, 50'000'000), found);
    EXPECT_EQ(fresh.last_work(), work);
    EXPECT_EQ(again, first);
  }
}

TEST(WitnessSearch, StartsFromTheHint) {
  Random random(0x4171);
  const Instance in = cut_bins(draws(random, 100, 500, 1500), 200, 900, 0, random);
  WitnessSearch search;
  Numbers witness(in.size.size());
  ASSERT_TRUE(search.find(in.size, in.capacity, {}, witness, 200'000'000));
  const std::uint64_t cold = search.last_work();

  // The witness itself comes back at once, untouched.
  Numbers bin_of(in.size.size());
  ASSERT_TRUE(search.find(in.size, in.capacity, witness, bin_of, 200'000'000));
  EXPECT_EQ(search.last_method(), WitnessSearch::Method::hint);
  EXPECT_EQ(bin_of, witness);
  EXPECT_LE(search.last_work(), 4 * (in.size.size() + in.capacity.size()));

  // With a few items left out (and one hint naming a bin that does not exist) it is repaired
  // into a placement, with far less work than from nothing.
  Numbers hint = witness;
  for (int k = 0; k < 6; ++k) {
    hint[static_cast<std::size_t>(uniform(random, 0, static_cast<std::int32_t>(hint.size()) - 1))] =
        -1;
  }
  hint[0] = static_cast<std::int32_t>(in.capacity.size());
  ASSERT_TRUE(search.find(in.size, in.capacity, hint, bin_of, 200'000'000));
  EXPECT_EQ(placement_fault(in, bin_of), "");
  EXPECT_LT(search.last_work(), cold);
}

TEST(WitnessSearch, StopsWithinItsWorkLimit) {
  // Rooms of 101 take at most 50 items of 2 each: 1510 of them pass the total but cannot fit.
  const Instance odd{Numbers(30, 101), Numbers(1510, 2)};
  Random random(0x11);
  const Instance tight = cut_bins(draws(random, 100, 500, 1500), 50, 400, 0, random);
  WitnessSearch search;
  for (const Instance* in : {&odd, &tight}) {
    Numbers bin_of(in->size.size());
    // It may pass the limit only by the step it was taking, the largest of which reads the
    // unplaced items in order: a sort of them.
    const std::uint64_t step =
        4 * (in->size.size() * std::bit_width(in->size.size()) + in->capacity.size());
    for (const std::uint64_t limit : {0ULL, 100ULL, 10'000ULL, 1'000'000ULL}) {
      if (!search.find(in->size, in->capacity, {}, bin_of, limit)) {
        EXPECT_LE(search.last_work(), limit + step) << "limit " << limit;
      } else {
        EXPECT_EQ(placement_fault(*in, bin_of), "");
      }
    }
    EXPECT_FALSE(search.find(in->size, in->capacity, {}, bin_of, 0));
  }
}

}  // namespace
}  // namespace binpack
