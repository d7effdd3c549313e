#include "oracle/literal_search.h"

#include <utility>
#include <vector>

#include "solver/base/index.h"

namespace binpack::oracle {

void literal_order_by_size(PackingState& state) {
  const std::int32_t n = state.item_count;
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t m = i;
    std::int32_t best = state.item_size[at(i)];
    for (std::int32_t j = i + 1; j < n; ++j) {
      if (state.item_size[at(j)] > best) {
        m = j;
        best = state.item_size[at(j)];
      }
    }
    if (m != i) {
      std::swap(state.item_size[at(i)], state.item_size[at(m)]);
      std::swap(state.item_origin[at(i)], state.item_origin[at(m)]);
    }
  }
}

bool literal_place_from(PackingState& state, std::int32_t depth) {
  if (depth >= state.item_count) return true;
  const std::int32_t size = state.item_size[at(depth)];
  for (std::int32_t b = 0; b < state.bin_count; ++b) {
    if (size > state.bin_room[at(b)]) continue;
    state.item_bin[at(depth)] = b;
    state.bin_room[at(b)] -= size;
    const bool placed = literal_place_from(state, depth + 1);
    state.bin_room[at(b)] += size;
    if (placed) return true;
  }
  if (depth > state.deepest_failure) state.deepest_failure = depth;
  return false;
}

void literal_pack_items(PackingState& state) {
  const std::int32_t n = state.item_count;
  while (state.item_count > 0) {
    state.deepest_failure = 0;
    if (literal_place_from(state, 0)) break;
    const std::int32_t d = --state.item_count;
    state.item_bin[at(d)] = NO_BIN;
    const std::int32_t f = state.deepest_failure;
    std::swap(state.item_size[at(d)], state.item_size[at(f)]);
    std::swap(state.item_origin[at(d)], state.item_origin[at(f)]);
  }
  state.item_count = n;
}

std::string literal_assignment_text(const PackingState& state) {
  std::vector<std::int32_t> bin_of_origin(state.item_bin.size(), NO_BIN);
  for (std::size_t p = 0; p < state.item_bin.size(); ++p) {
    bin_of_origin[at(state.item_origin[p])] = state.item_bin[p];
  }
  std::string text;
  for (const std::int32_t bin : bin_of_origin) text += std::to_string(bin) + ' ';
  return text;
}

std::string literal_assignment(const Instance& instance) {
  PackingState state = state_of(instance);
  literal_order_by_size(state);
  literal_pack_items(state);
  return literal_assignment_text(state);
}

}  // namespace binpack::oracle
