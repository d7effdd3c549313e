// The question the pattern LP answers, from a node's items and rooms: classes of equal sizes
// with their demands, and classes of equal rooms with their counts, each largest first.
// `scratch` is the caller's, kept so that grouping allocates nothing once it has grown.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/lp/pattern_lp.h"

namespace binpack {

// Groups `count` sizes into classes with their demands, largest first.
void group_sizes(const std::int32_t* size, std::int32_t count, std::vector<SizeDemand>& classes,
                 std::vector<std::int32_t>& scratch);

// group_sizes for sizes already in non-increasing order, in steps that follow the classes and
// not the items: a node with many copies of few sizes groups them for the cost of a few searches.
void group_sorted_sizes(const std::int32_t* size, std::int32_t count,
                        std::vector<SizeDemand>& classes);

// Groups `count` rooms into classes of equal rooms, largest first, leaving out those below
// `smallest`.
void group_rooms(const std::int32_t* room, std::int32_t count, std::int32_t smallest,
                 std::vector<RoomSupply>& classes, std::vector<std::int32_t>& scratch);

}  // namespace binpack
