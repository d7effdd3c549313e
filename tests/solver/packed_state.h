// What must hold of the state once the elimination loop is done, whatever the instance.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "solver/base/packing_state.h"
#include "support/instance.h"

namespace binpack::testing {

// Checks the state `state` that packing `instance` left behind: bins back at their capacities,
// every item counted again, item_origin a permutation with each size still beside its origin,
// kept items in a prefix of the positions with bins that hold them, dropped items behind them.
// Returns the input indexes of the dropped items in the order they were dropped (the first one
// dropped stands at position N-1).
inline std::vector<std::int32_t> check_packed(const Instance& instance, const PackingState& state) {
  const std::size_t n = instance.size.size();
  std::vector<std::int32_t> dropped;
  EXPECT_EQ(state.bin_count, static_cast<std::int32_t>(instance.capacity.size()));
  EXPECT_EQ(state.bin_room, instance.capacity);
  EXPECT_EQ(state.item_count, static_cast<std::int32_t>(n));
  if (state.item_size.size() != n || state.item_origin.size() != n || state.item_bin.size() != n) {
    ADD_FAILURE() << "item arrays resized";
    return dropped;
  }

  std::vector<bool> seen(n, false);
  std::size_t bad_origin = 0;
  std::size_t size_moved_alone = 0;
  for (std::size_t p = 0; p < n; ++p) {
    const std::int32_t origin = state.item_origin[p];
    if (origin < 0 || static_cast<std::size_t>(origin) >= n ||
        seen[static_cast<std::size_t>(origin)]) {
      ++bad_origin;
      continue;
    }
    seen[static_cast<std::size_t>(origin)] = true;
    if (state.item_size[p] != instance.size[static_cast<std::size_t>(origin)]) ++size_moved_alone;
  }
  EXPECT_EQ(bad_origin, 0u) << "item_origin is not a permutation";
  EXPECT_EQ(size_moved_alone, 0u) << "positions whose size does not belong to their origin";
  if (bad_origin != 0) return dropped;

  std::size_t kept = 0;
  while (kept < n && state.item_bin[kept] != NO_BIN) ++kept;
  std::vector<std::int64_t> load(instance.capacity.size(), 0);
  std::size_t bad_bin = 0;
  for (std::size_t p = 0; p < kept; ++p) {
    const std::int32_t bin = state.item_bin[p];
    if (bin < 0 || static_cast<std::size_t>(bin) >= load.size()) {
      ++bad_bin;
      continue;
    }
    load[static_cast<std::size_t>(bin)] += state.item_size[p];
  }
  EXPECT_EQ(bad_bin, 0u) << "kept items with a bin number out of range";
  for (std::size_t b = 0; b < load.size(); ++b) {
    EXPECT_LE(load[b], instance.capacity[b]) << "bin " << b << " overfull";
  }
  std::size_t kept_after_drop = 0;
  for (std::size_t p = n; p-- > kept;) {
    if (state.item_bin[p] == NO_BIN) {
      dropped.push_back(state.item_origin[p]);
    } else {
      ++kept_after_drop;
    }
  }
  EXPECT_EQ(kept_after_drop, 0u) << "a kept item stands among the dropped ones";
  return dropped;
}

}  // namespace binpack::testing
