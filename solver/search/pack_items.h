// The elimination loop: search, and after every failed attempt drop the item at which the search
// got stuck deepest, until the rest fits or nothing is left.
#pragma once

#include "solver/base/knobs.h"
#include "solver/base/packing_state.h"
#include "solver/base/search_counters.h"
#include "solver/base/stop_poll.h"

namespace binpack {

// Pre: the state is freshly read and ordered; bin_room holds the capacities.
// Post, true: item_bin holds for every position the bin of the final placement or NO_BIN for a
// dropped item, the dropped items stand at the end in the order they were dropped (the first at
// N-1), bin_room holds the capacities again and item_count is N. False: memory ran out.
// `counters`, if given, receives the search counters; `patience` sets the search's waits, which
// change how long it takes, never its answer.
// `poll`, if given, is ticked throughout (see stop_poll.h). When it stops the run, SearchStopped
// propagates, `counters` holds the counters so far, and of the state only this holds: the items
// at positions item_count..N-1 are the items dropped so far, whose drops the rule's answer keeps,
// the last dropped at item_count; item_origin says which input items they are.
bool pack_items(PackingState& state, SearchCounters* counters = nullptr,
                const SearchPatience& patience = SearchPatience{}, StopPoll* poll = nullptr);

}  // namespace binpack
