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
      total.yes_by_witness += counters.yes_by_witness;
      total.yes_by_weights += counters.yes_by_weights;
      total.yes_by_search += counters.yes_by_search;
      total.no_by_search += counters.no_by_search;
      total.no_by_bounds += counters.no_by_bounds;
      total.unknown_answers += counters.unknown_answers;
      total.fallback_attempts += counters.fallback_attempts;
      total.descent_steps += counters.descent_steps;
      total.descent_exact += counters.descent_exact;
      total.descent_exchanges += counters.descent_exchanges;
      total.descent_moves += counters.descent_moves;
      total.top_witnesses += counters.top_witnesses;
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

// The eager search with the LP of each long node given a single pivot at its first look: nearly
// every one runs out, and runs again at the node's next looks with twice the pivots each time,
// until it gives its verdict or the subtree ends. (The refuter test has a family whose LPs run
// again prove nodes.)
constexpr SearchPatience STARVED_LPS{
    .lp_wait_per_item = 0, .lp_wait_most = 0, .long_node_wait = 1, .long_lp_pivots = 1};

class StarvedLpDifferential : public ::testing::TestWithParam<FamilyChunk> {};

TEST_P(StarvedLpDifferential, MatchesLiteralSearch) {
  expect_literal_answers(GetParam(), INSTANCES_PER_FAMILY / 3, STARVED_LPS);
}

// Questions about prefixes, and tries at the longest prefix whose total fits the bins, given a
// single node: most questions stay open and their attempts extend the smallest placement, whose
// tries mostly run out of nodes deep inside the placement they resumed and must put it back, and
// the budget doubles its way up to the ones that settle their prefix.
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

// With the usual budget the questions settle nearly every attempt, each way. With a single node
// for a question's exact search, many stay open, and their attempts extend the smallest placement
// as before, where tries at the fitting prefix run out of nodes too.
TEST(StingyTriesDifferential, QuestionsAndTriesEndEveryWay) {
  const SearchCounters usual = counters_over_families(SearchPatience{});
  EXPECT_GT(usual.yes_by_witness, 0u);
  EXPECT_GT(usual.yes_by_search, 0u);
  EXPECT_GT(usual.no_by_search, 0u);
  EXPECT_GT(usual.descent_steps, 0u);
  const SearchCounters stingy = counters_over_families(stingy_tries());
  EXPECT_GT(stingy.unknown_answers, 0u);
  EXPECT_GT(stingy.fallback_attempts, 0u);
  EXPECT_GT(stingy.fitting_tries, stingy.fitting_placed + stingy.fitting_refuted);
}

// Stingy tries, and witness searches given a few passes over a question, so that steps of the
// extension soon earn their looks at the longest length still open: those looks come from inside
// the step's search and end some of the attempts.
SearchPatience witnessed_extensions() {
  SearchPatience patience = stingy_tries();
  patience.witness_work_first = 0;
  patience.witness_work_per_item = 16;
  return patience;
}

class WitnessedExtensionDifferential : public ::testing::TestWithParam<FamilyChunk> {};

TEST_P(WitnessedExtensionDifferential, MatchesLiteralSearch) {
  expect_literal_answers(GetParam(), INSTANCES_PER_FAMILY / 3, witnessed_extensions());
}

TEST(WitnessedExtensionDifferential, WitnessesEndExtensions) {
  EXPECT_GT(counters_over_families(witnessed_extensions()).top_witnesses, 0u);
}

// Every residual of the final descent put to questions, none to the exact ordered search at once,
// which on instances this small would take nearly all of them: the descent moves items lower both
// by exchanging two bins' later contents in its witness and by questions answered yes, and the
// exact search's bounds on the whole residual refute some questions before the witness search
// has taken more than a glance.
SearchPatience questioned_descent() {
  SearchPatience patience;
  patience.descent_exact_items = 0;
  return patience;
}

class QuestionedDescentDifferential : public ::testing::TestWithParam<FamilyChunk> {};

TEST_P(QuestionedDescentDifferential, MatchesLiteralSearch) {
  expect_literal_answers(GetParam(), INSTANCES_PER_FAMILY / 3, questioned_descent());
}

TEST(QuestionedDescentDifferential, ExchangesAndQuestionsMoveItems) {
  const SearchCounters total = counters_over_families(questioned_descent());
  EXPECT_GT(total.descent_exchanges, 0u);
  EXPECT_GT(total.descent_moves, 0u);
  EXPECT_GT(total.no_by_bounds, 0u);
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

INSTANTIATE_TEST_SUITE_P(Families, WitnessedExtensionDifferential,
                         ::testing::ValuesIn(family_chunks(1, false)),
                         [](const auto& info) { return info.param.name(); });

INSTANTIATE_TEST_SUITE_P(Families, QuestionedDescentDifferential,
                         ::testing::ValuesIn(family_chunks(1, false)),
                         [](const auto& info) { return info.param.name(); });

INSTANTIATE_TEST_SUITE_P(Families, StingyTriesDifferential,
                         ::testing::ValuesIn(family_chunks(1, false)),
                         [](const auto& info) { return info.param.name(); });

INSTANTIATE_TEST_SUITE_P(Families, StarvedLpDifferential,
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
