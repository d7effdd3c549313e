// Putting the items into search order, largest first.
#pragma once

#include "solver/packing_state.h"

namespace binpack {

// Reorders all N positions exactly as this selection sort would:
//   for i in 0..N-1: let m be the lowest position in i..N-1 holding the largest size;
//                    exchange positions i and m (size and origin together).
// The result is non-increasing in size; among equal sizes the order is the one the exchanges
// leave, which is generally not the input order. Runs in O(N) plus a heap operation per
// displaced item, instead of the sort's O(N^2).
// Allocates O(N) scratch memory; returns false (state unchanged) if it cannot.
bool order_by_size(PackingState& state);

}  // namespace binpack
