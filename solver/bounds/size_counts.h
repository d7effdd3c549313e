// Items of each size and more against the places the rooms have for them: the pattern LP's
// certificates whose weights are 1 for the items of some size t or more and 0 for the rest. Where
// the rooms are few and the items large, as in bins each holding one large item already, most
// proofs of a node's LP take this form; counting settles them with a pass over the classes.
#pragma once

#include <vector>

#include "solver/lp/pattern_lp.h"

namespace binpack {

// Pre: `sizes` and `rooms` as group_sizes() and group_rooms() make them: distinct, largest first.
// True: proved that the items do not fit the rooms, since for some size t the items of size t or
// more outnumber what the rooms can hold of them (a room below the two smallest such items' total
// holds at most one, a larger room r at most r / t).
bool size_counts_refute(const std::vector<SizeDemand>& sizes, const std::vector<RoomSupply>& rooms);

}  // namespace binpack
