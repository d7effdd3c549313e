#include "draw/assignment_text.h"

#include <charconv>
#include <cstddef>
#include <string_view>

namespace binpack::draw {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool read_assignment(std::string_view text, const std::vector<std::int32_t>& capacities,
                     const std::vector<std::int32_t>& sizes, std::vector<std::int32_t>& bins) {
  const std::size_t items = sizes.size();
  const auto bin_count = static_cast<std::int64_t>(capacities.size());
  bins.assign(items, -1);
  std::vector<std::int64_t> fill(capacities.size(), 0);

  const char* next = text.data();
  const char* const end = next + text.size();
  for (std::size_t item = 0; item <= items; ++item) {
    while (next != end && is_space(*next)) ++next;
    if (item == items) return next == end;  // nothing but white space after the last number
    if (next == end) return false;

    // from_chars takes no plus sign; the tool's own reader does, so accept it here as well.
    if (*next == '+' && end - next > 1 && *(next + 1) != '-') ++next;
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(next, end, value);
    if (error != std::errc() || (stop != end && !is_space(*stop))) return false;
    next = stop;

    if (value == -1) continue;
    if (value < 0 || value >= bin_count) return false;
    fill[static_cast<std::size_t>(value)] += sizes[item];
    if (fill[static_cast<std::size_t>(value)] > capacities[static_cast<std::size_t>(value)]) {
      return false;
    }
    bins[item] = static_cast<std::int32_t>(value);
  }
  return false;  // not reached: the loop returns when item == items
}

}  // namespace binpack::draw
