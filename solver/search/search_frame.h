// One frame of the search's explicit stack: what the search keeps of the node at one depth
// while it explores the children below it.
#pragma once

#include <cstdint>

namespace binpack {

struct SearchFrame {
  // Where this node's entries start in the stack of worths of rooms that failed, so that a bin
  // whose room is worth the same as one that already failed here is skipped.
  std::int32_t tried_begin = 0;
  // The bin whose child decides this node once tried, or -1; valid once `checked`.
  std::int32_t dominant_bin = -1;
  // The bin the known placement had at this depth, put back when the prefix proves infeasible.
  std::int32_t saved_bin = 0;
  // counters.nodes when the search entered this node (or first backed into it), and when the
  // refuters of long nodes look at it again: its subtree has taken long, so a costly proof
  // that closes the rest of it has become worth trying. The wait doubles each time.
  std::uint64_t entered_at = 0;
  std::uint64_t recheck_at = 0;
  // The refuters have looked at this node. Resumed frames are looked at when first backed into.
  bool checked = false;
  // The refuters of long nodes have looked at this node once already.
  bool looked_long = false;
  // A rule that depends on the path (the equal-size rule) cut below this node, so its failure is
  // not a fact about its rooms alone and must not be remembered.
  bool impure = false;
};

}  // namespace binpack
