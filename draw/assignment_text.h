// Reading an assignment in the tool's output format and checking it against its instance.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace binpack::draw {

// Reads one decimal integer per item (an optional sign directly before the digits), separated
// and optionally surrounded by white space (space, tab, line feed, vertical tab, form feed,
// carriage return), as the tool writes them. Accepts the text only if it holds exactly
// `sizes.size()` numbers and nothing else, every number is -1 or a bin index below
// `capacities.size()`, and no bin receives more than its capacity. Fills `bins` in input order.
bool read_assignment(std::string_view text, const std::vector<std::int32_t>& capacities,
                     const std::vector<std::int32_t>& sizes, std::vector<std::int32_t>& bins);

}  // namespace binpack::draw
