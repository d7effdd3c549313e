// How long the search waits before it spends on its costly proofs, and how much it spends on
// them. The defaults suit real runs; tests shorten the waits to make the costly proofs run on
// instances small enough for the literal reference, where the search would otherwise settle
// everything before they start.
#pragma once

#include <cstddef>
#include <cstdint>

namespace binpack {

struct SearchPatience {
  // Nodes an exact search enters before the LP of its prefix runs, per item of the prefix and at
  // most: most searches end sooner, and then the LP would cost more than it saves (on thirty
  // items with rooms of a few thousand, ten times the search).
  std::uint64_t lp_wait_per_item = 8;
  std::uint64_t lp_wait_most = 256;
  // Nodes a subtree takes before its root is looked at again by the costly refuters (the LP of
  // the node at the first look, the last proof's weights and the exact test at each); the wait
  // doubles after each look.
  std::uint64_t long_node_wait = 64;
  // Work the exact completion test may spend at a node before it gives up. At a long node it
  // gets more, in step with what the node's subtree has taken.
  std::int64_t oracle_steps = 256;
  // The most rows (distinct sizes and room classes) an LP may have: its basis is their square.
  std::size_t lp_rows_most = 400;
  // Nodes the first try at the longest prefix whose total fits the bins may take: a few per
  // active item, and at most a fixed amount, since a node of a search over very many bins costs
  // far more. Each try that runs out of nodes doubles what the next may take.
  std::uint64_t try_nodes_first = 256;
  std::uint64_t try_nodes_per_item = 32;
  std::uint64_t try_nodes_first_most = 1 << 14;
  // Prefixes at least this long have their sizes counted per distinct size, kept across drops,
  // for the check of the whole prefix, where it has at most one threshold per 8 items; shorter
  // ones are sorted afresh. 0 counts every prefix, whatever its thresholds.
  std::int32_t prefix_counts_min = 1024;
  // Proofs of long nodes whose weights a node that tries the last proof tries, the latest used
  // first, where a small table answers the check of the first. 1 tries only the last proof.
  std::size_t node_proofs = 4;
  // The most items a node may have left for the cheaper refuters' leftovers to be tried against
  // the last proof's weights as the node is entered, rather than only once its subtree has grown
  // long. Grouping its items is a pass over them, since they stand in search order, largest
  // first: a sort only where drops have moved some.
  std::int32_t node_proof_items_most = 1 << 14;
  // Nodes with up to this many items left try it whenever nothing cheaper closes them. Beyond,
  // once a few tries in a row have proved nothing, each further failure makes the next ones
  // wait twice as long.
  std::int32_t node_proof_items_plain = 256;
};

}  // namespace binpack
