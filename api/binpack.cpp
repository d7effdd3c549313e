// The public interface, a thin layer over the tool's own reader and solver so that a program
// linking the library gets byte for byte what the command line prints. Every call builds its own
// state and keeps none, which is what makes concurrent calls safe.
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
#include "solver/base/stop_poll.h"
#include "solver/search/order_by_size.h"
#include "solver/search/pack_items.h"

namespace binpack {

namespace {

using Clock = std::chrono::steady_clock;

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

// Why the value at `at` was rejected, told from the text itself under the reader's rules: the
// reader decides, this only names its reason.
ParseError::Reason rejected_because(std::string_view text, std::size_t at) {
  if (at == text.size()) return ParseError::Reason::ended_early;
  std::size_t p = at;
  const bool negative = text[p] == '-';
  if (text[p] == '+' || text[p] == '-') ++p;
  if (p == text.size() || text[p] < '0' || text[p] > '9') return ParseError::Reason::not_a_number;
  if (negative) return ParseError::Reason::below_one;
  std::int64_t value = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    value = value * 10 + (text[p] - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) return ParseError::Reason::too_large;
  }
  return value < 1 ? ParseError::Reason::below_one : ParseError::Reason::not_a_number;
}

bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The state the solver starts from: the instance's items in input order.
PackingState state_of(const Instance& instance) {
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
  return state;
}

std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// The options as the search's poll: it looks at the stop token at every look, and at the clock
// only when a deadline or a progress callback needs it.
class OptionsPoll final : public StopPoll {
 public:
  OptionsPoll(const PackOptions& options, Clock::time_point start)
      : options_(options),
        start_(start),
        next_progress_(start + options.progress_interval),
        uses_clock_(options.deadline.has_value() || static_cast<bool>(options.progress)) {}

  Outcome outcome() const { return outcome_; }

 protected:
  bool should_stop(const SearchCounters* counters) override {
    if (options_.stop.stop_requested()) return stop(Outcome::stopped);
    if (!uses_clock_) return false;
    const Clock::time_point now = Clock::now();
    if (options_.deadline && now >= *options_.deadline) return stop(Outcome::deadline);
    if (options_.progress && now >= next_progress_ && counters != nullptr) {
      next_progress_ = now + options_.progress_interval;
      Progress progress;
      progress.attempts = counters->attempts;
      progress.drops = counters->attempts > 0 ? counters->attempts - 1 : 0;
      progress.nodes = counters->nodes;
      progress.elapsed = now - start_;
      options_.progress(progress);
      if (options_.stop.stop_requested()) return stop(Outcome::stopped);
    }
    return false;
  }

 private:
  bool stop(Outcome why) {
    outcome_ = why;
    return true;
  }

  const PackOptions& options_;
  Clock::time_point start_;
  Clock::time_point next_progress_;  // the callback waits until then
  bool uses_clock_;
  Outcome outcome_ = Outcome::exact;  // what stopped the run, once something has
};

Statistics statistics_of(const SearchCounters& counters, std::uint64_t drops,
                         Clock::duration elapsed) {
  Statistics s;
  s.attempts = counters.attempts;
  s.drops = drops;
  s.nodes = counters.nodes;
  s.backtracks = counters.backtracks;
  s.exact_searches = counters.exact_searches;
  s.greedy_places = counters.greedy_places;
  s.dominance_cuts = counters.dominance_cuts;
  s.symmetry_skips = counters.symmetry_skips;
  s.repeated_failures = counters.repeated_failures;
  s.closed_by.reserve(REFUTER_COUNT);
  for (std::size_t r = 0; r < REFUTER_COUNT; ++r) {
    const auto refuter = static_cast<Refuter>(r);
    s.closed_by.push_back(Closure{refuter_name(refuter), counters.refuted_by(refuter)});
  }
  s.elapsed = elapsed;
  return s;
}

// The items at positions item_count..N-1 of a packed or stopped state, in the order dropped:
// the first drop stands at N-1.
std::vector<std::int32_t> dropped_items(const PackingState& state, std::int32_t active) {
  std::vector<std::int32_t> dropped;
  for (std::size_t p = state.item_origin.size(); p-- > at(active);) {
    dropped.push_back(state.item_origin[p]);
  }
  return dropped;
}

}  // namespace

std::optional<Instance> parse_instance(std::string_view text) {
  ParseError ignored;
  return parse_instance(text, ignored);
}

std::optional<Instance> parse_instance(std::string_view text, ParseError& error) {
  StringSource source(text);
  PackingState state;
  ReadFailure failure;
  if (!read_instance(source, state, &failure)) {
    std::size_t offset = static_cast<std::size_t>(failure.offset);
    while (offset < text.size() && is_space(text[offset])) ++offset;
    error.offset = offset;
    error.value_index = static_cast<std::size_t>(failure.value_index);
    error.reason = failure.out_of_memory ? ParseError::Reason::out_of_memory
                                         : rejected_because(text, offset);
    return std::nullopt;
  }
  // The reader filled the sizes in input order, so they move over as they are.
  return Instance{std::move(state.bin_room), std::move(state.item_size)};
}

std::string describe(const ParseError& error) {
  const char* why = "";
  switch (error.reason) {
    case ParseError::Reason::ended_early:
      why = "the text ends before it";
      break;
    case ParseError::Reason::not_a_number:
      why = "not a number";
      break;
    case ParseError::Reason::below_one:
      why = "below 1";
      break;
    case ParseError::Reason::too_large:
      why = "above 2147483647";
      break;
    case ParseError::Reason::out_of_memory:
      why = "out of memory while reading";
      break;
  }
  return "value " + std::to_string(error.value_index) + " at byte " +
         std::to_string(error.offset) + ": " + why;
}

std::vector<std::int32_t> pack(const Instance& instance) {
  return pack(instance, PackOptions{}).bins;  // nothing stops it, so the answer is exact
}

PackResult pack(const Instance& instance, const PackOptions& options) {
  const Clock::time_point start = Clock::now();
  require_valid(instance);
  PackingState state = state_of(instance);
  if (!order_by_size(state)) throw std::bad_alloc();

  OptionsPoll poll(options, start);
  SearchCounters counters;
  PackResult result;
  try {
    if (!pack_items(state, &counters, SearchPatience{}, &poll)) throw std::bad_alloc();
  } catch (const SearchStopped&) {
    // Only the drops made so far are facts about the rule's answer; the rest is discarded.
    result.outcome = poll.outcome();
    result.dropped = dropped_items(state, state.item_count);
    result.statistics = statistics_of(counters, result.dropped.size(), Clock::now() - start);
    return result;
  }
  result.bins.assign(instance.sizes.size(), DROPPED);
  std::int32_t active = state.item_count;
  for (std::size_t p = 0; p < result.bins.size(); ++p) {
    result.bins[at(state.item_origin[p])] = state.item_bin[p];
  }
  // The dropped items stand at the end, the first dropped last.
  while (active > 0 && state.item_bin[at(active - 1)] == NO_BIN) --active;
  result.dropped = dropped_items(state, active);
  result.statistics = statistics_of(counters, result.dropped.size(), Clock::now() - start);
  return result;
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
