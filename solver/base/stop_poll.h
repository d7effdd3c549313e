// How a run hears that it must stop. The search ticks one StopPoll at cheap points: every node
// it enters, every attempt, every pivot of the pattern LP and every few hundred steps of a
// knapsack search, so that no stretch of work goes long without a tick. Every LOOK_EVERY ticks
// the poll asks its owner whether to go on; an owner that says no makes the tick throw
// SearchStopped, which unwinds the whole run. The state of a stopped run is unusable apart from
// what pack_items states; whoever started the run catches SearchStopped and discards it.
#pragma once

#include <cstdint>

#include "solver/base/search_counters.h"

namespace binpack {

// Thrown by StopPoll::tick() when the owner asked to stop; never escapes the library.
struct SearchStopped {};

class StopPoll {
 public:
  StopPoll() = default;
  StopPoll(const StopPoll&) = delete;
  StopPoll& operator=(const StopPoll&) = delete;
  virtual ~StopPoll() = default;

  // A cheap point of the search: counts down, and at zero asks the owner. Throws SearchStopped.
  void tick() {
    if (--left_ == 0) [[unlikely]] look();
  }
  // Ticks so far: a rough measure of time where a count of nodes is none, since a node that
  // solves an LP ticks once per pivot.
  std::uint64_t ticks() const { return looks_ * LOOK_EVERY + (LOOK_EVERY - left_); }
  // The counters of the run, for the owner to report progress from; set by the search, which
  // keeps them alive while it ticks.
  void watch(const SearchCounters* counters) { counters_ = counters; }

  static constexpr std::uint32_t LOOK_EVERY = 64;

 protected:
  // True: the run must stop now. `counters` is null before the search has started.
  virtual bool should_stop(const SearchCounters* counters) = 0;

 private:
  void look() {
    left_ = LOOK_EVERY;
    ++looks_;
    if (should_stop(counters_)) throw SearchStopped{};
  }

  std::uint64_t looks_ = 0;                   // looks so far, LOOK_EVERY ticks each
  std::uint32_t left_ = LOOK_EVERY;           // ticks until the next look
  const SearchCounters* counters_ = nullptr;  // the running search's, or null
};

// A tick for a unit that may be used outside a run, with no poll.
inline void tick(StopPoll* poll) {
  if (poll != nullptr) poll->tick();
}

// The poll of a run nobody stops: its owner never says no.
class NeverStop final : public StopPoll {
 protected:
  bool should_stop(const SearchCounters*) override { return false; }
};

}  // namespace binpack
