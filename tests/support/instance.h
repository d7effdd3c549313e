// An instance as its numbers, the way tests and benchmarks build them, and the PackingState the
// front end would make of it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "solver/base/packing_state.h"

namespace binpack::testing {

struct Instance {
  std::vector<std::int32_t> capacity;
  std::vector<std::int32_t> size;
};

// The state read_instance leaves for these capacities and sizes: rooms at the capacities, items
// in input order, every item_bin NO_BIN. Takes the vectors by value so that large benchmark
// inputs can be moved in.
PackingState make_state(std::vector<std::int32_t> capacity, std::vector<std::int32_t> size);

inline PackingState state_of(const Instance& instance) {
  return make_state(instance.capacity, instance.size);
}

// The instance text: B, the capacities, N, the sizes, one blank between, a line feed at the end.
std::string to_text(const Instance& instance);

// Test names and failure messages show the numbers, never the object's bytes.
void PrintTo(const Instance& instance, std::ostream* out);

}  // namespace binpack::testing
