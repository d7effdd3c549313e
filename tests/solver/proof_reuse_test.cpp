// The weights of earlier proofs, tried again at the nodes the search enters, close nodes but
// never change an answer. Their proofs are checked like any other, but which proofs are tried where
// is new search behaviour, so it is compared on tight instances too large for the literal
// reference: the tool with one proof tried, with the usual number and with every proof kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "instance_families.h"
#include "solver/base/search_counters.h"
#include "solver/base/knobs.h"
#include "support/solver_assignment.h"

namespace binpack::testing {
namespace {

// Falkenauer's uniform class in small: sizes of 20-100 into bins of 150, adding up to within a
// percent of the capacity, so that the search must prove tight prefixes infeasible and place
// others exactly. Each needs LPs at many long nodes, whose proofs then serve their neighbours.
Instance tight_uniform(Random& random) {
  Instance in;
  const std::int32_t bins = uniform(random, 20, 30);
  in.capacity.assign(static_cast<std::size_t>(bins), 150);
  const std::int64_t target = 150 * bins * uniform(random, 99, 101) / 100;
  std::int64_t total = 0;
  while (total < target) {
    in.size.push_back(uniform(random, 20, 100));
    total += in.size.back();
  }
  return in;
}

// Long nodes after a few nodes, and the prefix's LP at once, so that proofs pile up quickly.
SearchPatience reusing(std::size_t node_proofs) {
  SearchPatience patience;
  patience.lp_wait_per_item = 0;
  patience.lp_wait_most = 0;
  patience.long_node_wait = 4;
  patience.node_proofs = node_proofs;
  return patience;
}

// Solves 40 tight instances drawn from `seed` with each patience in turn: every answer must be
// the one the first gives. Returns the nodes that each patience took over all of them.
std::vector<std::uint64_t> nodes_with_each(std::uint64_t seed,
                                           const std::vector<SearchPatience>& patiences) {
  Random random(seed);
  std::vector<std::uint64_t> nodes(patiences.size(), 0);
  for (std::int32_t i = 0; i < 40; ++i) {
    const Instance instance = tight_uniform(random);
    std::string want;
    for (std::size_t p = 0; p < patiences.size(); ++p) {
      SearchCounters counters;
      const std::string got = solver_assignment(instance, &counters, patiences[p]);
      if (p == 0) want = got;
      EXPECT_EQ(got, want) << "patience " << p << ", instance " << i << ": " << to_text(instance);
      nodes[p] += counters.nodes;
    }
  }
  return nodes;
}

TEST(ProofReuse, OlderProofsCloseNodesButChangeNoAnswer) {
  const auto nodes =
      nodes_with_each(0x9e05e, {reusing(1), reusing(SearchPatience{}.node_proofs), reusing(16)});
  // The older proofs must really have closed nodes that the last one left open.
  EXPECT_NE(nodes[1], nodes[0]);
}

// Nodes with more items left than the plain limit try the last proof too, at first always and,
// after a few failures in a row, with waits; on these small instances the limits are set low, so
// that both happen on nodes of a dozen items or so. Neither limit may change an answer, and the
// tries beyond the lower one must close nodes.
TEST(ProofReuse, NodesWithManyItemsLeftTryTheLastProofButChangeNoAnswer) {
  SearchPatience few_items = reusing(SearchPatience{}.node_proofs);
  few_items.node_proof_items_plain = 8;
  few_items.node_proof_items_most = 8;
  SearchPatience many_items = few_items;
  many_items.node_proof_items_most = SearchPatience{}.node_proof_items_most;
  const auto nodes =
      nodes_with_each(0x11a770, {few_items, many_items, reusing(SearchPatience{}.node_proofs)});
  EXPECT_LT(nodes[1], nodes[0]);
}

}  // namespace
}  // namespace binpack::testing
