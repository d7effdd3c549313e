// The refuters against the literal reference, each on a family of instances built to make it
// fire: the family must show the refuter closing nodes (or it tests nothing), and every answer
// must match the reference byte for byte. The failure memo and the size thresholds are left to
// the wider differential test: on instances small enough for the reference, the prefix probe and
// the completion oracle settle every node they would see. So is the pattern LP, which waits for a
// search to run a while, longer than these instances take; pattern_lp_test checks its proofs
// against the reference directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "instance_families.h"
#include "oracle/literal_search.h"
#include "solver/base/search_counters.h"
#include "support/solver_assignment.h"

namespace binpack {
namespace {

using oracle::Instance;
// The same draws with every standard library, so that a seed names the same instances anywhere.
using testing::Random;
using testing::uniform;

// An item larger than every bin, among ordinary ones.
Instance oversized_item(Random& random) {
  Instance in{std::vector<std::int32_t>(static_cast<std::size_t>(uniform(random, 1, 3)), 10), {}};
  for (int i = uniform(random, 3, 8); i > 0; --i) in.size.push_back(uniform(random, 1, 6));
  in.size.push_back(uniform(random, 11, 15));
  return in;
}

// Sizes that are multiples of 4 against rooms that are not: every bin wastes at least its
// remainder, so totals that look fine cannot be packed.
Instance forced_waste(Random& random) {
  Instance in;
  for (int b = uniform(random, 2, 3); b > 0; --b)
    in.capacity.push_back(4 * uniform(random, 2, 4) + 2);
  for (int i = uniform(random, 6, 9); i > 0; --i) in.size.push_back(4 * uniform(random, 1, 3));
  return in;
}

// Over a thousand bins too small for anything, and a few that matter.
Instance few_usable_among_many(Random& random) {
  Instance in{std::vector<std::int32_t>(static_cast<std::size_t>(uniform(random, 1100, 1200)), 1),
              {}};
  for (int k = uniform(random, 2, 3); k > 0; --k) {
    in.capacity[static_cast<std::size_t>(uniform(random, 0, 1099))] = uniform(random, 8, 12);
  }
  for (int i = uniform(random, 5, 8); i > 0; --i) in.size.push_back(uniform(random, 2, 6));
  return in;
}

// Rooms between one and two times the items: each takes at most one of them.
Instance one_item_rooms(Random& random) {
  Instance in;
  for (int b = uniform(random, 3, 5); b > 0; --b) in.capacity.push_back(uniform(random, 6, 11));
  for (int i = uniform(random, 4, 7); i > 0; --i) in.size.push_back(uniform(random, 6, 9));
  for (int i = uniform(random, 0, 2); i > 0; --i) in.size.push_back(uniform(random, 2, 3));
  return in;
}

// Sizes around a third of the bin and a bit more: the bound of Martello and Toth and the
// rounding to thirds see the shortage before totals do.
Instance thirds(Random& random) {
  const std::int32_t c = 3 * uniform(random, 5, 9);
  Instance in{std::vector<std::int32_t>(static_cast<std::size_t>(uniform(random, 2, 3)), c), {}};
  for (int i = uniform(random, 5, 9); i > 0; --i) in.size.push_back(c / 3 + uniform(random, 0, 2));
  for (int i = uniform(random, 0, 2); i > 0; --i) in.size.push_back(c / 2 + uniform(random, 1, 2));
  return in;
}

// Between `fewest` and `most` bins of `least` to 30 each, every one cut into pieces of 3 up to
// `largest_piece` (the last piece of a bin smaller) that fill it exactly.
Instance cut_into_pieces(Random& random, std::int32_t fewest, std::int32_t most,
                         std::int32_t least, std::int32_t largest_piece) {
  Instance in;
  for (int b = uniform(random, fewest, most); b > 0; --b) {
    const std::int32_t c = uniform(random, least, 30);
    in.capacity.push_back(c);
    for (std::int32_t left = c; left > 0;) {
      const std::int32_t piece = std::min(left, uniform(random, 3, largest_piece));
      in.size.push_back(piece);
      left -= piece;
    }
  }
  return in;
}

// Bins cut into pieces that fill them exactly, one piece a little larger: tight enough that
// only an exact test settles the last few items.
Instance nearly_perfect(Random& random) {
  Instance in = cut_into_pieces(random, 3, 4, 15, 11);
  in.size[static_cast<std::size_t>(
      uniform(random, 0, static_cast<std::int32_t>(in.size.size()) - 1))] += 1;
  testing::shuffle(in.size, random);
  in.size.resize(std::min<std::size_t>(in.size.size(), 12));
  return in;
}

// Equal bins filled to within a few units by sizes of a sixth to a half of a bin: once the LP of
// a prefix has weighed the sizes, a partial placement that wastes more than the little slack
// there is outweighs the rooms it leaves.
Instance tight_fill(Random& random) {
  const std::int32_t c = uniform(random, 40, 70);
  const std::int32_t bins = uniform(random, 3, 4);
  Instance in{std::vector<std::int32_t>(static_cast<std::size_t>(bins), c), {}};
  std::int32_t total = 0;
  const std::int32_t target = bins * c - uniform(random, 0, 6);
  while (total < target && in.size.size() < 14) {
    in.size.push_back(uniform(random, c / 6, c / 2));
    total += in.size.back();
  }
  return in;
}

// Every item over half the largest bin, with drops that move items within the prefix: the whole
// prefix's roundings, whose sums are kept across drops, settle most attempts.
Instance over_half_unequal(Random& random) {
  return testing::family_named("over_half_unequal").make(random);
}

// Bins of different rooms cut exactly into pieces, then a unit moved from one piece to another:
// the total still equals the rooms', so every bin must be filled exactly, and mostly none can be.
Instance unit_moved(Random& random) {
  Instance in = cut_into_pieces(random, 2, 3, 12, 10);
  const auto last = static_cast<std::int32_t>(in.size.size()) - 1;
  const auto from = static_cast<std::size_t>(uniform(random, 0, last));
  const auto to = static_cast<std::size_t>(uniform(random, 0, last));
  if (in.size[from] > 1 && from != to) {
    --in.size[from];
    ++in.size[to];
  }
  testing::shuffle(in.size, random);
  return in;
}

// The edges of the Petersen graph, whose perfect matchings alone fill a bin, beside bins they
// cannot share: the LP fills the bins with halves of matchings, and only exact fills refute it.
Instance lp_gap(Random& random) {
  return testing::family_named("lp_gap").make(random);
}

struct RefuterFamily {
  Refuter refuter;
  Instance (*make)(Random&);
  std::uint64_t seed;
  SearchPatience patience = SearchPatience{};
  const char* label = nullptr;  // tells apart two families of one refuter
};

std::string family_name(const RefuterFamily& family) {
  std::string name(refuter_name(family.refuter));
  if (family.label != nullptr) name += std::string("_") + family.label;
  return name;
}

void PrintTo(const RefuterFamily& family, std::ostream* out) {
  *out << family_name(family);
}

class RefuterFamilies : public ::testing::TestWithParam<RefuterFamily> {};

TEST_P(RefuterFamilies, FiresAndMatchesLiteralSearch) {
  constexpr int INSTANCES = 400;
  Random random(GetParam().seed);
  // No witness search: on sets this small a greedy pass answers most questions about prefixes
  // before the search, whose refuters are under test, has to run.
  SearchPatience patience = GetParam().patience;
  patience.witness_work_most = 0;
  std::uint64_t fired = 0;
  for (int i = 0; i < INSTANCES; ++i) {
    const Instance instance = GetParam().make(random);
    SearchCounters counters;
    ASSERT_EQ(testing::solver_assignment(instance, &counters, patience),
              oracle::literal_assignment(instance))
        << "instance " << i << ": " << oracle::to_text(instance);
    fired += counters.refuted_by(GetParam().refuter);
  }
  EXPECT_GT(fired, 0u) << "the family never made " << refuter_name(GetParam().refuter) << " fire";
}

INSTANTIATE_TEST_SUITE_P(
    Each, RefuterFamilies,
    ::testing::Values(RefuterFamily{Refuter::largest_and_total, oversized_item, 0x1a7e},
                      RefuterFamily{Refuter::reachable_fill, forced_waste, 0x2b8f},
                      RefuterFamily{Refuter::scarce_rooms, few_usable_among_many, 0x3c90},
                      RefuterFamily{Refuter::single_item_rooms, one_item_rooms, 0x6fc3},
                      RefuterFamily{Refuter::dual_feasible, thirds, 0x70d4},
                      RefuterFamily{Refuter::dual_feasible, over_half_unequal, 0x70d5,
                                    SearchPatience{}, "over_half_unequal"},
                      RefuterFamily{Refuter::completion_oracle, nearly_perfect, 0x81e5},
                      RefuterFamily{Refuter::exact_fill, unit_moved, 0x93f6},
                      RefuterFamily{Refuter::exact_fill, lp_gap, 0x93f7, SearchPatience{},
                                    "lp_gap"},
                      // The LP after one node per item: searches this small end before the
                      // default wait.
                      RefuterFamily{Refuter::reduced_cost, tight_fill, 0xa307,
                                    SearchPatience{.lp_wait_per_item = 1, .lp_wait_most = 256}},
                      // Long nodes from the first node on, next to no work for the exact test
                      // at a node's first look, and no LP, which settles every long node of
                      // instances this small: the second, larger exact test has to decide.
                      RefuterFamily{Refuter::long_completion, nearly_perfect, 0xb418,
                                    SearchPatience{.lp_wait_per_item = 0,
                                                   .lp_wait_most = 0,
                                                   .long_node_wait = 1,
                                                   .oracle_steps = 1,
                                                   .lp_rows_most = 0}},
                      // Long nodes from the first node on, whose LPs get 16 pivots at the first
                      // look, too few for most, and twice as many at each look after one that
                      // ran out; no LP of the whole prefix, and next to no work for the exact
                      // tests.
                      RefuterFamily{Refuter::pattern_lp_again, lp_gap, 0xc529,
                                    SearchPatience{.lp_wait_per_item = 1 << 20,
                                                   .lp_wait_most = 1 << 20,
                                                   .long_node_wait = 1,
                                                   .oracle_steps = 1,
                                                   .long_lp_pivots = 16}}),
    [](const auto& info) { return family_name(info.param); });

}  // namespace
}  // namespace binpack
