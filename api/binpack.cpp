// The public interface, a thin layer over the tool's own reader and solver so that a program
// linking the library gets byte for byte what the command line prints.
#include "binpack/binpack.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "reader/byte_source.h"
#include "reader/instance_reader.h"
#include "solver/base/packing_state.h"
#include "solver/search/order_by_size.h"
#include "solver/search/pack_items.h"

namespace binpack {

namespace {

constexpr std::size_t MAX_COUNT = std::numeric_limits<std::int32_t>::max();

void require_valid(const Instance& instance) {
  if (instance.capacities.empty()) throw std::invalid_argument("binpack: no bins");
  if (instance.sizes.empty()) throw std::invalid_argument("binpack: no items");
  if (instance.capacities.size() > MAX_COUNT || instance.sizes.size() > MAX_COUNT) {
    throw std::invalid_argument("binpack: more than 2147483647 bins or items");
  }
  for (const std::int32_t capacity : instance.capacities) {
    if (capacity < 1) throw std::invalid_argument("binpack: a capacity below 1");
  }
  for (const std::int32_t size : instance.sizes) {
    if (size < 1) throw std::invalid_argument("binpack: a size below 1");
  }
}

}  // namespace

std::optional<Instance> parse_instance(std::string_view text) {
  StringSource source(text);
  PackingState state;
  if (!read_instance(source, state)) return std::nullopt;
  // The reader filled the sizes in input order, so they move over as they are.
  return Instance{std::move(state.bin_room), std::move(state.item_size)};
}

std::vector<std::int32_t> pack(const Instance& instance) {
  require_valid(instance);
  const std::size_t items = instance.sizes.size();

  PackingState state;
  state.bin_count = static_cast<std::int32_t>(instance.capacities.size());
  state.bin_room = instance.capacities;
  state.item_count = static_cast<std::int32_t>(items);
  state.item_size = instance.sizes;
  state.item_origin.resize(items);
  for (std::size_t p = 0; p < items; ++p) state.item_origin[p] = static_cast<std::int32_t>(p);
  state.item_bin.assign(items, NO_BIN);
  state.deepest_failure = 0;

  // Both report exhaustion by their result rather than by exception.
  if (!order_by_size(state) || !pack_items(state)) throw std::bad_alloc();

  std::vector<std::int32_t> assignment(items, DROPPED);
  for (std::size_t p = 0; p < items; ++p) {
    assignment[static_cast<std::size_t>(state.item_origin[p])] = state.item_bin[p];
  }
  return assignment;
}

std::string format_assignment(std::span<const std::int32_t> assignment) {
  std::string text;
  text.reserve(assignment.size() * 4);
  char digits[16];
  for (const std::int32_t bin : assignment) {
    const auto end = std::to_chars(digits, digits + sizeof digits, bin).ptr;
    text.append(digits, end);
    text.push_back(' ');
  }
  return text;
}

}  // namespace binpack
