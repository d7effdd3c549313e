// The tool's solver against the literal reference, over thousands of seeded instances per family.
// Each family is cut into pieces that CTest runs as separate tests, side by side.
#include <gtest/gtest.h>

#include "instance_families.h"
#include "oracle/literal_search.h"
#include "support/solver_assignment.h"

namespace binpack::testing {
namespace {

constexpr std::int32_t INSTANCES_PER_FAMILY = 3000;

// Solves the chunk's share of `per_family` instances with `patience` and stops at the first one
// whose assignment differs from the literal reference's.
void expect_literal_answers(const FamilyChunk& chunk, std::int32_t per_family,
                            const SearchPatience& patience) {
  Random random = chunk.random();
  const std::int32_t instances = instances_in(chunk, per_family);
  for (std::int32_t i = 0; i < instances; ++i) {
    const Instance instance = chunk.family->make(random);
    ASSERT_EQ(solver_assignment(instance, nullptr, patience), oracle::literal_assignment(instance))
        << "instance " << i << ": " << to_text(instance);
  }
}

// What the search did over the first 40 instances of every family, summed.
SearchCounters counters_over_families(const SearchPatience& patience) {
  SearchCounters total;
  for (const FamilyChunk& chunk : family_chunks(1, false)) {
    Random random = chunk.random();
    for (std::int32_t i = 0; i < 40; ++i) {
      SearchCounters counters;
      solver_assignment(chunk.family->make(random), &counters, patience);
      total.long_node_checks += counters.long_node_checks;
      total.fitting_tries += counters.fitting_tries;
      total.fitting_placed += counters.fitting_placed;
      total.fitting_refuted += counters.fitting_refuted;
      total.repeated_failures += counters.repeated_failures;
      for (std::size_t r = 0; r < REFUTER_COUNT; ++r) total.refuted[r] += counters.refuted[r];
    }
  }
  return total;
}

class Differential : public ::testing::TestWithParam<FamilyChunk> {};

TEST_P(Differential, MatchesLiteralSearch) {
  expect_literal_answers(GetParam(), INSTANCES_PER_FAMILY, SearchPatience{});
}

// The same with no waits before the costly proofs: the LP of every prefix runs at the first node
// of its search, and every node the search backs into is looked at again by the LP of its own
// rooms. On instances this small the search would otherwise settle everything before those
// proofs start. A third of the instances of each family, since the LP now runs on most nodes.
constexpr SearchPatience EAGER{.lp_wait_per_item = 0, .lp_wait_most = 0, .long_node_wait = 1};

class EagerDifferential : public ::testing::TestWithParam<FamilyChunk> {};

TEST_P(EagerDifferential, MatchesLiteralSearch) {
  expect_literal_answers(GetParam(), INSTANCES_PER_FAMILY / 3, EAGER);
}

// Across the families, the eager search must really have used what it is there to test. (The
// reduced-cost refuter has a family of its own in the refuter test.)
TEST(EagerDifferential, ProofsFire) {
  const SearchCounters total = counters_over_families(EAGER);
  EXPECT_GT(total.refuted_by(Refuter::pattern_lp), 0u);
  EXPECT_GT(total.long_node_checks, 0u);
}

// Tries at the longest prefix whose total fits the bins, given a single node at first: most run
// out of nodes deep inside the placement they resumed and must put it back, and the budget
// doubles its way up to the ones that settle their prefix.
SearchPatience stingy_tries() {
  SearchPatience patience;
  patience.try_nodes_first = 1;
  patience.try_nodes_per_item = 0;
  return patience;
}

class StingyTriesDifferential : public ::testing::TestWithParam<FamilyChunk> {};

TEST_P(StingyTriesDifferential, MatchesLiteralSearch) {
  expect_literal_answers(GetParam(), INSTANCES_PER_FAMILY / 3, stingy_tries());
}

// Across the families, tries end each of the three ways: placed and proved infeasible with the
// usual budget, and out of nodes with a stingy one.
TEST(StingyTriesDifferential, TriesEndEveryWay) {
  const SearchCounters usual = counters_over_families(SearchPatience{});
  EXPECT_GT(usual.fitting_placed, 0u);
  EXPECT_GT(usual.fitting_refuted, 0u);
  const SearchCounters stingy = counters_over_families(stingy_tries());
  EXPECT_GT(stingy.fitting_tries, stingy.fitting_placed + stingy.fitting_refuted);
}

// An attempt that fails where the one before did, with an item there no smaller than the one
// dropped, is settled without a search: across the families, that happens.
TEST(Differential, RepeatedFailuresAreKnownWithoutSearch) {
  EXPECT_GT(counters_over_families(SearchPatience{}).repeated_failures, 0u);
}

// The check of the whole prefix with its sizes counted per distinct size and kept across drops,
// which real runs use only for prefixes of a thousand items and more: here every prefix is.
SearchPatience counted_prefixes() {
  SearchPatience patience;
  patience.prefix_counts_min = 0;
  return patience;
}

class CountedPrefixDifferential : public ::testing::TestWithParam<FamilyChunk> {};

TEST_P(CountedPrefixDifferential, MatchesLiteralSearch) {
  expect_literal_answers(GetParam(), INSTANCES_PER_FAMILY / 3, counted_prefixes());
}

INSTANTIATE_TEST_SUITE_P(Families, CountedPrefixDifferential,
                         ::testing::ValuesIn(family_chunks(1, false)),
                         [](const auto& info) { return info.param.name(); });

INSTANTIATE_TEST_SUITE_P(Families, StingyTriesDifferential,
                         ::testing::ValuesIn(family_chunks(1, false)),
                         [](const auto& info) { return info.param.name(); });

INSTANTIATE_TEST_SUITE_P(Families, EagerDifferential, ::testing::ValuesIn(family_chunks(1, false)),
                         [](const auto& info) { return info.param.name(); });

INSTANTIATE_TEST_SUITE_P(Families, Differential, ::testing::ValuesIn(family_chunks(1, false)),
                         [](const auto& info) { return info.param.name(); });
INSTANTIATE_TEST_SUITE_P(LargeValues, Differential, ::testing::ValuesIn(family_chunks(1, true)),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace binpack::testing
