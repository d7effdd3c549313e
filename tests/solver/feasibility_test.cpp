// The feasibility engine and the witness-led descent, against plain enumeration and the literal
// reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "instance_families.h"
#include "oracle/literal_search.h"
#include "solver/base/knobs.h"
#include "solver/feasibility/feasibility_engine.h"
#include "solver/feasibility/placement_check.h"
#include "solver/search/copy_search.h"
#include "solver/search/witness_descent.h"

namespace binpack {
namespace {

using Numbers = std::vector<std::int32_t>;
using testing::Random;
using testing::uniform;

constexpr QuestionLimits AMPLE{1 << 20, std::numeric_limits<std::uint64_t>::max()};

Feasibility decide(const Numbers& rooms, const Numbers& sizes, const QuestionLimits& limits,
                   SearchCounters& counters, Numbers& witness) {
  CopySearch copies{SearchPatience{}};
  FeasibilityEngine engine{copies};
  witness.assign(sizes.size(), NO_BIN);
  return engine.decide(sizes, rooms, {}, witness, limits, counters);
}

struct QuestionCase {
  const char* what;
  Numbers rooms;
  Numbers sizes;
  Feasibility expected;
};

void PrintTo(const QuestionCase& c, std::ostream* out) {
  *out << c.what;
}

class Question : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(Question, IsAnsweredAndAnyWitnessIsAPlacement) {
  const QuestionCase& c = GetParam();
  SearchCounters counters;
  Numbers witness;
  EXPECT_EQ(decide(c.rooms, c.sizes, AMPLE, counters, witness), c.expected);
  if (c.expected == Feasibility::yes) {
    EXPECT_TRUE(is_placement(c.sizes, c.rooms, witness));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Question,
    ::testing::Values(
        QuestionCase{"no_items", {3}, {}, Feasibility::yes},
        QuestionCase{"total_over_by_one", {5, 5}, {4, 4, 3}, Feasibility::no},
        QuestionCase{"item_larger_than_every_room", {5, 5}, {6}, Feasibility::no},
        QuestionCase{"full_rooms_take_nothing", {0, 4, 0}, {2, 2}, Feasibility::yes},
        // First fit decreasing puts both 5s together and strands a 3; 5+4+3 twice fills both.
        QuestionCase{
            "first_fit_decreasing_misses_it", {12, 12}, {5, 5, 4, 4, 3, 3}, Feasibility::yes},
        QuestionCase{"total_fits_but_no_two_share", {10, 10}, {6, 6, 6}, Feasibility::no},
        QuestionCase{"values_near_2_31",
                     {2147483647, 2147483646},
                     {2147483646, 2147483647},
                     Feasibility::yes}),
    [](const auto& info) { return std::string(info.param.what); });

// With no nodes for the exact search, a set that only it can refute stays open.
TEST(Question, WithoutNodesAHardSetStaysOpen) {
  SearchCounters counters;
  Numbers witness;
  EXPECT_EQ(decide({10, 10}, {6, 6, 6}, {1 << 20, 0}, counters, witness), Feasibility::unknown);
  EXPECT_EQ(counters.unknown_answers, 1u);
}

// A set that the exact search's bounds refute on the whole (three items over half of each room)
// costs the witness search only its first glance, however much work the question allows; with no
// nodes for the exact search the witness search takes all of it.
TEST(Question, BoundsRefuteBeforeTheLongWitnessSearch) {
  const Numbers rooms{10, 10};
  const Numbers sizes{6, 6, 6};
  CopySearch copies{SearchPatience{}};
  FeasibilityEngine engine{copies};
  SearchCounters counters;
  Numbers witness(sizes.size());
  EXPECT_EQ(engine.decide(sizes, rooms, {}, witness, AMPLE, counters), Feasibility::no);
  EXPECT_EQ(counters.no_by_bounds, 1u);
  EXPECT_EQ(counters.no_by_search, 0u);
  EXPECT_LE(engine.last_witness_work(),
            knobs::WITNESS_GLANCE_PASSES * (sizes.size() + rooms.size()));
  EXPECT_EQ(engine.decide(sizes, rooms, {}, witness, {AMPLE.witness_work, 0}, counters),
            Feasibility::unknown);
  EXPECT_GE(engine.last_witness_work(), AMPLE.witness_work);
}

// Random small sets with every answer checked by enumeration, witnesses as placements; every
// other set without the witness search, so that the exact search answers both ways.
TEST(Question, AgreesWithEnumerationOnRandomSets) {
  constexpr QuestionLimits SEARCH_ONLY{0, std::numeric_limits<std::uint64_t>::max()};
  Random random(0xfea51b1e);
  CopySearch copies{SearchPatience{}};
  FeasibilityEngine engine{copies};
  SearchCounters counters;
  for (int i = 0; i < 3000; ++i) {
    Numbers rooms(static_cast<std::size_t>(uniform(random, 1, 4)));
    for (auto& r : rooms) r = uniform(random, 0, 20);
    Numbers sizes(static_cast<std::size_t>(uniform(random, 0, 10)));
    for (auto& s : sizes) s = uniform(random, 1, 12);
    Numbers witness(sizes.size());
    const Feasibility answer =
        engine.decide(sizes, rooms, {}, witness, i % 2 == 0 ? AMPLE : SEARCH_ONLY, counters);
    ASSERT_NE(answer, Feasibility::unknown);
    ASSERT_EQ(answer == Feasibility::yes, exists_placement(sizes, rooms)) << "set " << i;
    if (answer == Feasibility::yes) {
      ASSERT_TRUE(is_placement(sizes, rooms, witness));
    }
  }
  EXPECT_GT(counters.yes_by_witness, 0u);
  EXPECT_GT(counters.yes_by_search, 0u);
  EXPECT_GT(counters.no_by_search, 0u);
  EXPECT_GT(counters.no_by_bounds, 0u);
}

// Draws a placeable set in a random order: rooms of 1-30, items cut from them, shuffled, with a
// few rooms left slack.
testing::Instance placeable(Random& random) {
  testing::Instance in;
  in.capacity.resize(static_cast<std::size_t>(uniform(random, 1, 4)));
  for (auto& c : in.capacity) {
    c = uniform(random, 1, 30);
    std::int32_t left = c - uniform(random, 0, 3);
    while (left > 0 && in.size.size() < 11) {
      const std::int32_t piece = uniform(random, 1, left);
      in.size.push_back(piece);
      left -= piece;
    }
  }
  testing::shuffle(in.size, random);
  return in;
}

// The lexicographically smallest placement of the first `count` items, as the reference finds it.
Numbers literal_smallest(const testing::Instance& in, std::size_t count) {
  PackingState state = testing::state_of(in);
  state.item_count = static_cast<std::int32_t>(count);
  EXPECT_TRUE(oracle::literal_place_from(state, 0));
  return Numbers(state.item_bin.begin(), state.item_bin.begin() + static_cast<long>(count));
}

TEST(SmallestPlacement, MatchesTheLiteralSearchInTheGivenOrder) {
  Random random(0x5a11e57);
  CopySearch copies{SearchPatience{}};
  FeasibilityEngine engine{copies};
  SearchCounters counters;
  for (int i = 0; i < 2000; ++i) {
    const testing::Instance in = placeable(random);
    Numbers bins(in.size.size());
    ASSERT_EQ(copies.smallest_placement(in.size, in.capacity, bins,
                                        std::numeric_limits<std::uint64_t>::max(), counters),
              ExactSearch::Result::placed);
    ASSERT_EQ(bins, literal_smallest(in, in.size.size())) << testing::to_text(in);
  }
}

// Packs `in` in its own order by the descent from a witness of the engine's, with the smallest
// placement of positions 0..placed-1 given as the search holds it.
Numbers descend(const testing::Instance& in, std::int32_t placed, FeasibilityEngine& engine,
                const DescentLimits& limits, SearchCounters& counters) {
  Numbers witness(in.size.size());
  EXPECT_EQ(engine.decide(in.size, in.capacity, {}, witness, AMPLE, counters), Feasibility::yes);
  PackingState state = testing::state_of(in);
  PlacementSearch search;
  search.start(state);
  if (placed > 0) {
    EXPECT_EQ(search.place_longer(state, 0, placed, std::numeric_limits<std::uint64_t>::max()),
              PlacementSearch::Completion::placed);
  }
  descend_to_smallest(state, placed, witness, search, engine, limits, counters);
  return state.item_bin;
}

// The descent, with the smallest placement of a prefix (none, some, all but the last item) as its
// lower bound, and with residuals short enough for the exact search never or always.
TEST(WitnessDescent, MatchesTheLiteralSearch) {
  Random random(0xde5ce47);
  CopySearch copies{SearchPatience{}};
  FeasibilityEngine engine{copies};
  SearchCounters counters;
  for (int i = 0; i < 3000; ++i) {
    const testing::Instance in = placeable(random);
    const auto n = static_cast<std::int32_t>(in.size.size());
    if (n == 0) continue;
    const std::int32_t placed = uniform(random, 0, n - 1);
    const DescentLimits limits{AMPLE, i % 3 == 0 ? 4 : 0,
                               std::numeric_limits<std::uint64_t>::max()};
    ASSERT_EQ(descend(in, placed, engine, limits, counters), literal_smallest(in, in.size.size()))
        << testing::to_text(in) << " placed " << placed;
  }
  EXPECT_GT(counters.descent_steps, 0u);
  EXPECT_GT(counters.descent_exact, 0u);
}

// With no nodes for its questions, every step that needs one goes to the exact search: the one
// holding the prefix while the descent agrees with it, else one on what is left. The answer is
// still the smallest placement.
TEST(WitnessDescent, OpenQuestionsFallToTheExactSearch) {
  Random random(0x0be11);
  CopySearch copies{SearchPatience{}};
  FeasibilityEngine engine{copies};
  SearchCounters counters;
  for (int i = 0; i < 1000; ++i) {
    const testing::Instance in = placeable(random);
    const auto n = static_cast<std::int32_t>(in.size.size());
    if (n == 0) continue;
    const std::int32_t placed = i % 2 == 0 ? 0 : uniform(random, 0, n - 1);
    ASSERT_EQ(
        descend(in, placed, engine,
                DescentLimits{{0, 0}, 0, std::numeric_limits<std::uint64_t>::max()}, counters),
        literal_smallest(in, in.size.size()))
        << testing::to_text(in) << " placed " << placed;
  }
  EXPECT_GT(counters.descent_exact, 0u);
}

}  // namespace
}  // namespace binpack
