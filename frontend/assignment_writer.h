// Writing the assignment text: one bin number per item, in input order, each followed by a space.
#pragma once

#include "frontend/byte_sink.h"
#include "solver/base/packing_state.h"

namespace binpack {

// Requires item_origin to be a permutation of 0 .. N-1 and item_bin to hold a bin or NO_BIN at
// every position. Writes "b " for every input index in increasing order, with no line break at
// the end. Returns false if the text could not be written completely (or memory ran out).
bool write_assignment(const PackingState& state, ByteSink& sink);

}  // namespace binpack
