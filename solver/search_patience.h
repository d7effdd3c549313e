// How long the search waits before it spends on its costly proofs. The defaults suit real runs;
// tests shorten the waits to make the costly proofs run on instances small enough for the
// literal reference, where the search would otherwise settle everything before they start.
#pragma once

#include <cstdint>

namespace binpack {

struct SearchPatience {
  // Nodes an exact search enters before the LP of its prefix runs, per item of the prefix and at
  // most: most searches end sooner, and then the LP would cost more than it saves.
  std::uint64_t lp_wait_per_item = 1;
  std::uint64_t lp_wait_most = 256;
  // Nodes a subtree takes before its root is looked at again by the costly refuters (the LP of
  // the node); the wait doubles after each look.
  std::uint64_t long_node_wait = 64;
};

}  // namespace binpack
