// Putting the items into search order, largest first.
#pragma once

#include "solver/base/packing_state.h"

namespace binpack {

// Reorders all N positions exactly as this selection sort would:
//   for i in 0..N-1: let m be the lowest position in i..N-1 holding the largest size;
//                    exchange positions i and m (size and origin together).
// The result is non-increasing in size; among equal sizes the order is the one the exchanges
// leave, which is generally not the input order. Instead of the sort's O(N^2) comparisons, the
// sizes are put in order by a counting or radix sort, and each group of equal sizes is then
// settled from where its members stand when the sort reaches it: O(N) plus, per group, ordering
// its members' positions (a bitmap for large groups). Borrows item_bin as scratch and leaves it
// NO_BIN everywhere (sized N). Allocates one position per item, and where sizes spread over many
// values a radix sort's two buffers of pairs; returns false if it cannot, with the sizes and input
// indexes unchanged.
bool order_by_size(PackingState& state);

}  // namespace binpack
