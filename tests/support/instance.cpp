#include "support/instance.h"

#include <numeric>
#include <utility>

namespace binpack::testing {

PackingState make_state(std::vector<std::int32_t> capacity, std::vector<std::int32_t> size) {
  PackingState state;
  state.bin_count = static_cast<std::int32_t>(capacity.size());
  state.bin_room = std::move(capacity);
  state.item_count = static_cast<std::int32_t>(size.size());
  state.item_size = std::move(size);
  state.item_origin.resize(state.item_size.size());
  std::iota(state.item_origin.begin(), state.item_origin.end(), 0);
  state.item_bin.assign(state.item_size.size(), NO_BIN);
  return state;
}

std::string to_text(const Instance& instance) {
  std::string text = std::to_string(instance.capacity.size());
  for (const std::int32_t c : instance.capacity) text += ' ' + std::to_string(c);
  text += ' ' + std::to_string(instance.size.size());
  for (const std::int32_t s : instance.size) text += ' ' + std::to_string(s);
  return text + '\n';
}

void PrintTo(const Instance& instance, std::ostream* out) {
  std::string text = to_text(instance);
  text.pop_back();
  *out << text;
}

}  // namespace binpack::testing
