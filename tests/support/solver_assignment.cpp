#include "support/solver_assignment.h"

#include "frontend/assignment_writer.h"
#include "solver/search/order_by_size.h"
#include "solver/search/pack_items.h"

namespace binpack::testing {

std::string solver_assignment(const Instance& instance, SearchCounters* counters,
                              const SearchPatience& patience) {
  PackingState state = state_of(instance);
  if (!order_by_size(state) || !pack_items(state, counters, patience)) {
    return SOLVER_OUT_OF_MEMORY;
  }
  StringSink sink;
  write_assignment(state, sink);
  return sink.text;
}

}  // namespace binpack::testing
