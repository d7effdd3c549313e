// The placement search and the elimination loop, driven on the state itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frontend/assignment_writer.h"
#include "instance_families.h"
#include "oracle/literal_search.h"
#include "packed_state.h"
#include "solver/search/order_by_size.h"
#include "solver/search/pack_items.h"
#include "solver/search/placement_search.h"

namespace binpack {
namespace {

using oracle::Instance;
using Numbers = std::vector<std::int32_t>;

// "B c... N s..." as the instance text lists them.
Instance parse(const std::string& text) {
  std::istringstream in(text);
  Instance instance;
  std::int32_t count = 0;
  in >> count;
  instance.capacity.resize(static_cast<std::size_t>(count));
  for (auto& c : instance.capacity) in >> c;
  in >> count;
  instance.size.resize(static_cast<std::size_t>(count));
  for (auto& s : instance.size) in >> s;
  return instance;
}

struct RunCase {
  std::string instance;
  std::string assignment;
  Numbers dropped;  // input indexes, in the order they are dropped
};

TEST(PackItems, WholeRuns) {
  const std::vector<RunCase> cases = {
      // The first of equal largest sizes is taken first.
      {"2 5 5 3 3 5 5", "-1 0 1 ", {0}},
      // One exchange leaves the equal sizes in reverse input order.
      {"3 5 3 3 3 3 3 5", "2 1 0 ", {}},
      // Bins in index order; a bin too small is skipped and the last bin never used.
      {"3 2 9 4 3 3 3 3", "1 1 1 ", {}},
      // Filling a room exactly.
      {"2 5 7 3 5 4 3", "0 1 1 ", {}},
      // Backtracking moves the first item to the second bin.
      {"2 4 3 3 3 2 2", "1 0 0 ", {}},
      // The largest item fits nowhere: dropped at position 0, the last item takes its place.
      {"2 4 4 3 9 1 1", "-1 0 0 ", {0}},
      // Dropping disturbs the order and nothing sorts it again.
      {"1 10 4 7 4 3 2", "0 -1 -1 0 ", {1, 2}},
      {"2 5 5 5 3 3 3 3 3", "0 1 -1 -1 -1 ", {2, 4, 3}},
      // Everything dropped.
      {"2 1 1 3 5 5 5", "-1 -1 -1 ", {0, 2, 1}},
      {"2 6 6 5 4 4 2 2 2", "0 1 0 1 -1 ", {4}},
      {"2 10 5 4 7 6 3 2", "0 -1 1 0 ", {1}},
      // Two drops at the same position.
      {"2 4 4 4 3 3 2 2", "0 1 -1 -1 ", {2, 3}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.instance);
    const Instance instance = parse(c.instance);
    PackingState state = oracle::state_of(instance);
    ASSERT_TRUE(order_by_size(state));
    ASSERT_TRUE(pack_items(state));
    StringSink sink;
    ASSERT_TRUE(write_assignment(state, sink));
    EXPECT_EQ(sink.text, c.assignment);
    EXPECT_EQ(testing::check_packed(instance, state), c.dropped);
  }
}

// From the same ordered state, the whole final state and not only the text read out of it: the
// positions of the kept items and the order of the dropped ones must be those of the literal
// elimination loop.
TEST(PackItems, FinalStateMatchesLiteralLoop) {
  testing::Random random(0x57a7e000u);
  for (const testing::Family& family : testing::instance_families()) {
    for (int i = 0; i < 300; ++i) {
      const Instance instance = family.make(random);
      PackingState state = oracle::state_of(instance);
      oracle::literal_order_by_size(state);
      PackingState want = state;
      ASSERT_TRUE(pack_items(state));
      oracle::literal_pack_items(want);
      SCOPED_TRACE(family.name + ": " + oracle::to_text(instance));
      testing::check_packed(instance, state);
      ASSERT_EQ(state.item_origin, want.item_origin);
      ASSERT_EQ(state.item_bin, want.item_bin);
      ASSERT_EQ(state.item_size, want.item_size);
    }
  }
}

// A try at a longer prefix where first fit stops: `extra` positions past the known placement (at
// most all the active ones), within `node_limit` nodes. No try when node_limit is 0.
struct LongerTry {
  std::int32_t extra = 0;
  std::uint64_t node_limit = 0;
};

// Drives PlacementSearch's place_first_fit_run, place_longer and place_prefix the way the
// elimination loop does, over the positions of the literally ordered `instance`, and holds every
// step to its contract:
// - first fit takes the lowest bin with room, or changes nothing when no bin has room;
// - afterwards the prefix holds the lexicographically smallest placement, the one the literal
//   search finds for the same prefix;
// - an infeasible prefix, or a longer try that proves nothing, leaves the earlier placement and the
//   rooms exactly as they were, and the search goes on from there.
void check_prefix_contracts(const Instance& instance, LongerTry longer = LongerTry{}) {
  PackingState state = oracle::state_of(instance);
  oracle::literal_order_by_size(state);
  PlacementSearch search;
  search.start(state);
  const Numbers capacity = state.bin_room;
  const auto live_rooms = [&search, &state] {
    Numbers room(state.bin_room.size());
    for (std::int32_t b = 0; b < state.bin_count; ++b)
      room[static_cast<std::size_t>(b)] = search.rooms().room(b);
    return room;
  };

  std::int32_t placed = 0;
  while (placed < state.item_count) {
    SCOPED_TRACE("position " + std::to_string(placed) + ", active " +
                 std::to_string(state.item_count));
    const std::size_t at = static_cast<std::size_t>(placed);
    PackingState want = state;
    want.item_count = placed + 1;
    want.bin_room = capacity;
    want.deepest_failure = 0;
    const bool feasible = oracle::literal_place_from(want, 0);

    const Numbers bins_before(state.item_bin.begin(), state.item_bin.begin() + placed);
    const Numbers room_before = live_rooms();
    std::int32_t first_fit = NO_BIN;
    for (std::int32_t b = 0; b < state.bin_count && first_fit == NO_BIN; ++b) {
      if (room_before[static_cast<std::size_t>(b)] >= state.item_size[at]) first_fit = b;
    }

    // First fit over a run of one item, the shortest run the elimination loop asks for.
    bool ok = search.place_first_fit_run(state, placed, placed + 1) > placed;
    ASSERT_EQ(ok, first_fit != NO_BIN);
    if (ok) {
      ASSERT_EQ(state.item_bin[at], first_fit);
    } else {
      ASSERT_EQ(Numbers(state.item_bin.begin(), state.item_bin.begin() + placed), bins_before);
      ASSERT_EQ(live_rooms(), room_before);
      const std::int32_t target = std::min(state.item_count, placed + longer.extra);
      if (longer.node_limit > 0 && target > placed + 1) {
        PackingState want_longer = state;
        want_longer.item_count = target;
        want_longer.bin_room = capacity;
        const bool longer_feasible = oracle::literal_place_from(want_longer, 0);
        using Completion = PlacementSearch::Completion;
        const Completion result = search.place_longer(state, placed, target, longer.node_limit);
        if (result == Completion::placed) {
          ASSERT_TRUE(longer_feasible);
          ASSERT_EQ(Numbers(state.item_bin.begin(), state.item_bin.begin() + target),
                    Numbers(want_longer.item_bin.begin(), want_longer.item_bin.begin() + target));
          placed = target;
          Numbers room = capacity;
          for (std::size_t p = 0; p < static_cast<std::size_t>(placed); ++p) {
            room[static_cast<std::size_t>(state.item_bin[p])] -= state.item_size[p];
          }
          ASSERT_EQ(live_rooms(), room);
          continue;
        }
        if (result == Completion::infeasible) {
          ASSERT_FALSE(longer_feasible);
        }
        ASSERT_EQ(Numbers(state.item_bin.begin(), state.item_bin.begin() + placed), bins_before);
        ASSERT_EQ(live_rooms(), room_before);
      }
      ok = search.place_prefix(state, placed + 1);
    }
    ASSERT_EQ(ok, feasible);

    if (ok) {
      ++placed;
      ASSERT_EQ(Numbers(state.item_bin.begin(), state.item_bin.begin() + placed),
                Numbers(want.item_bin.begin(), want.item_bin.begin() + placed));
      Numbers room = capacity;
      for (std::size_t p = 0; p < static_cast<std::size_t>(placed); ++p) {
        room[static_cast<std::size_t>(state.item_bin[p])] -= state.item_size[p];
      }
      ASSERT_EQ(live_rooms(), room);
    } else {
      ASSERT_EQ(Numbers(state.item_bin.begin(), state.item_bin.begin() + placed), bins_before);
      ASSERT_EQ(live_rooms(), room_before);
      // Drop the item as the elimination loop does and carry on with the rest.
      const std::size_t last = static_cast<std::size_t>(--state.item_count);
      std::swap(state.item_size[last], state.item_size[at]);
      std::swap(state.item_origin[last], state.item_origin[at]);
      search.items_changed_from(state, placed);
    }
  }
}

// Puts `tiny` bins of room 1 in front: no use to items of size 2 or more, but they push the bin
// count past the points where the bounds stop scanning every bin and failed nodes stop being
// remembered.
Instance with_tiny_bins(Instance instance, std::size_t tiny) {
  instance.capacity.insert(instance.capacity.begin(), tiny, 1);
  return instance;
}

TEST(PlacePrefix, SmallestPlacementOnHandMadeStates) {
  const std::vector<Instance> cases = {
      // First fit fails at the last item; the item at position 0 has to change bins.
      {{4, 3}, {3, 2, 2}},
      // First fit decreasing fails, a perfect packing exists: 5+3+2 and 4+4+2.
      {{10, 10}, {5, 4, 4, 3, 2, 2}},
      // Three equal bins with equal rooms along the way: 6+4, 5+3+2, 4+3+3.
      {{10, 10, 10}, {6, 5, 4, 4, 3, 3, 3, 2}},
      // Infeasible although no size or total rules it out; later items still fit.
      {{10, 10}, {6, 6, 6, 4, 4, 3}},
      // The same behind two items that only the large bin can take.
      {{10, 10, 30}, {11, 11, 6, 6, 6, 6, 6, 2}},
      // Sizes and rooms near the top of the 32-bit range.
      {{2147483647, 2147483646}, {2147483646, 2147483645, 1, 1, 2}},
      // Many bins.
      with_tiny_bins({{10, 10}, {5, 4, 4, 3, 2, 2}}, 1100),
      with_tiny_bins({{10, 10}, {6, 6, 6, 4, 4, 3}}, 1100),
  };
  for (const Instance& instance : cases) {
    SCOPED_TRACE(oracle::to_text(instance));
    check_prefix_contracts(instance);
    if (HasFatalFailure()) return;
  }
}

// Tries at longer prefixes, some given so few nodes that they run out deep inside the placement
// they resumed, so that putting it back is tested as much as what they find.
TEST(PlaceLonger, SmallestPlacementOrNothingChanged) {
  const LongerTry tries[] = {{2, 1}, {3, 5}, {4, 40}, {1 << 20, 3}, {1 << 20, 1 << 20}};
  testing::Random random(0x5e77a1c3u);
  std::size_t i = 0;
  for (const testing::Family& family : testing::instance_families()) {
    for (int k = 0; k < 100; ++k, ++i) {
      const Instance instance = family.make(random);
      const LongerTry longer = tries[i % std::size(tries)];
      SCOPED_TRACE(family.name + ", extra " + std::to_string(longer.extra) + ", limit " +
                   std::to_string(longer.node_limit) + ": " + oracle::to_text(instance));
      check_prefix_contracts(instance, longer);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(PlacePrefix, SmallestPlacementOnInstanceFamilies) {
  testing::Random random(0x9ef1c500u);
  for (const testing::Family& family : testing::instance_families()) {
    for (int i = 0; i < 200; ++i) {
      const Instance instance = family.make(random);
      SCOPED_TRACE(family.name + ": " + oracle::to_text(instance));
      check_prefix_contracts(instance);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace binpack
