// The assignment text the tool's solver gives for an instance, in process: ordering, packing and
// writing as the front end does them, without reading.
#pragma once

#include <string>

#include "solver/base/search_counters.h"
#include "solver/base/knobs.h"
#include "support/instance.h"

namespace binpack::testing {

// Text that no assignment can equal, returned when the solver runs out of memory.
inline constexpr const char* SOLVER_OUT_OF_MEMORY = "(the solver ran out of memory)";

// `counters`, if given, receives what the search did; `patience` sets the search's waits.
std::string solver_assignment(const Instance& instance, SearchCounters* counters = nullptr,
                              const SearchPatience& patience = SearchPatience{});

}  // namespace binpack::testing
