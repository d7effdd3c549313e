// The picture of a packing as an SVG document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace binpack::draw {

// Draws the packing within a fixed page width, the totals above it. Up to MAX_BIN_COLUMNS bins
// (draw/picture_parts.h), each bin is a column whose height is proportional to its capacity, its
// items stacked from the bottom in input order and labelled with their input index and size
// where the label fits; items too thin to draw are merged into one band per column, labelled
// with their count; the dropped items follow in grey columns, each named below. The columns
// wrap into rows. With more bins, or dropped items that need more than MAX_DROPPED_COLUMNS
// columns, it draws a summary instead: the bins' fills as a profile, fullest first, and the
// dropped items' count and total. Fills are exact, percentages rounded down. Every element that
// stands for a bin, an item, a band or a summary carries data-* attributes with its numbers, so
// a script can read the picture back. The document's size follows the number of bins and the
// page, not the number of items. Requires a valid instance and an assignment that
// read_assignment accepted for it. Throws std::bad_alloc if memory runs out.
std::string svg_picture(const std::vector<std::int32_t>& capacities,
                        const std::vector<std::int32_t>& sizes,
                        const std::vector<std::int32_t>& bins);

}  // namespace binpack::draw
