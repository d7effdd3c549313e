// The reference: the search written exactly as defined, with no cleverness at all. Slow on
// purpose; the tool's answers are checked against it byte for byte.
#pragma once

#include <cstdint>
#include <string>

#include "solver/base/packing_state.h"
#include "support/instance.h"

namespace binpack::oracle {

// Instances and the states built from them are the test support's; the reference takes them as
// every test does.
using testing::Instance;
using testing::state_of;
using testing::to_text;

// Selection sort: at each i, the first largest size at or after i is exchanged into i.
void literal_order_by_size(PackingState& state);

// Depth-first search over positions depth..item_count-1, bins in index order, first success wins.
bool literal_place_from(PackingState& state, std::int32_t depth);

// The elimination loop around literal_place_from.
void literal_pack_items(PackingState& state);

// The assignment text of a packed state: item_bin of every input index in turn, each followed by
// one space. Written here rather than taken from the tool's writer, so that a fault in the writer
// cannot hide in the reference too.
std::string literal_assignment_text(const PackingState& state);

// The assignment text the literal procedure produces for `instance`.
std::string literal_assignment(const Instance& instance);

}  // namespace binpack::oracle
