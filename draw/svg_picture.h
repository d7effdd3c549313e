// The picture of a packing as an SVG document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace binpack::draw {

// Draws every bin as a column whose height is proportional to its capacity, with its items
// stacked from the bottom in input order, each labelled with its input index and size; the
// dropped items set aside in columns of their own; the fill of every bin and the totals.
// Requires a valid instance and an assignment that read_assignment accepted for it. Every
// element that stands for a bin or an item carries data-* attributes with its numbers, so a
// script can read the picture back. Throws std::bad_alloc if memory runs out.
std::string svg_picture(const std::vector<std::int32_t>& capacities,
                        const std::vector<std::int32_t>& sizes,
                        const std::vector<std::int32_t>& bins);

// Replaces the five characters with a meaning in XML text and attribute values by references.
std::string xml_escape(std::string_view text);

}  // namespace binpack::draw
