// The reference: the search written exactly as defined, with no cleverness at all. Slow on
// purpose; the tool's answers are checked against it byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "solver/packing_state.h"

namespace binpack::oracle {

// Selection sort: at each i, the first largest size at or after i is exchanged into i.
void literal_order_by_size(PackingState& state);

// Depth-first search over positions depth..item_count-1, bins in index order, first success wins.
bool literal_place_from(PackingState& state, std::int32_t depth);

// The elimination loop around literal_place_from.
void literal_pack_items(PackingState& state);

// An instance as its numbers, the way tests like to build them.
struct Instance {
  std::vector<std::int32_t> capacity;
  std::vector<std::int32_t> size;
};

PackingState state_of(const Instance& instance);
std::string to_text(const Instance& instance);

// The assignment text the literal procedure produces for `instance`.
std::string literal_assignment(const Instance& instance);

}  // namespace binpack::oracle
