// binpack as a library: read an instance the way the binpack tool reads it, pack it by the tool's
// rule, and get the assignment the tool would print; or pack it within a deadline, stoppable,
// watching its progress and reading what the search did.
//
// The rule: items are taken largest first and the first complete assignment is searched for
// depth-first, trying the bins in their input order. When none exists, the item at which the
// failed search got stuck deepest is dropped and the search starts again with the rest, until
// the remaining items fit or none are left. The result is exactly the binpack tool's output.
//
//   #include <binpack/binpack.h>
//
//   std::optional<binpack::Instance> instance = binpack::parse_instance("2 10 5  4 7 6 3 2");
//   std::vector<std::int32_t> bins = binpack::pack(*instance);  // {0, -1, 1, 0}
//   std::string text = binpack::format_assignment(bins);        // "0 -1 1 0 "
//
//   binpack::PackOptions options;
//   options.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
//   binpack::PackResult result = binpack::pack(*instance, options);
//   if (result.exact()) use(result.bins); else report(result.dropped, result.statistics);
//
// Threads: no function keeps state between calls or shares any with another call, so any of them
// may run on several threads at once, on different instances or on the same one (read only).
// Concurrent packs give exactly the results they give one after the other. The progress callback
// runs on the thread that called pack, inside that call.
//
// Link with binpack::solver (find_package(binpack)) or `pkg-config --cflags --libs binpack`; the
// one archive libbinpack.a holds everything. Needs C++20.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "binpack/version.h"

namespace binpack {

// The bin of a dropped item in an assignment.
inline constexpr std::int32_t DROPPED = -1;

// A packing problem: bins and items in their input order. A valid instance has at least one bin
// and at least one item, and every capacity and size lies in 1 .. 2147483647.
struct Instance {
  std::vector<std::int32_t> capacities;  // capacities[b] is the capacity of bin b
  std::vector<std::int32_t> sizes;       // sizes[i] is the size of item i
};

// --- Reading ----------------------------------------------------------------------------------

// Reads instance text under exactly the rules of the binpack tool: the bin count, the
// capacities, the item count and the sizes as decimal integers separated by white space, each
// read as the C "%d" conversion reads it and required to be at least 1; text after the last size
// is ignored. Returns the instance, always valid; or std::nullopt when the tool would reject the
// text (exit status 1), which includes running out of memory while reading it.
[[nodiscard]] std::optional<Instance> parse_instance(std::string_view text);

// Why text was rejected, and where.
struct ParseError {
  enum class Reason : std::uint8_t {
    ended_early,    // the text ends before this value (or has only white space left)
    not_a_number,   // no decimal number starts here: a letter, a lone sign, a byte order mark...
    below_one,      // the number is 0 or negative (0x1F reads as 0, as "%d" reads it)
    too_large,      // the number is above 2147483647
    out_of_memory,  // not rejected: memory ran out while reading
  };
  Reason reason = Reason::ended_early;
  // The byte offset in the text where the rejected value starts, after its leading white space
  // (the text's length when it ended early).
  std::size_t offset = 0;
  // Which value it is, counting from 0: 0 is the bin count, 1..B the capacities, B+1 the item
  // count, B+2.. the sizes.
  std::size_t value_index = 0;
};

// The same as parse_instance(text), and on rejection `error` says why and where; on acceptance
// `error` is left as it was.
[[nodiscard]] std::optional<Instance> parse_instance(std::string_view text, ParseError& error);

// A short English sentence for `error`, such as "value 3 at byte 7: not a number". Throws
// std::bad_alloc if memory runs out.
[[nodiscard]] std::string describe(const ParseError& error);

// --- Packing ----------------------------------------------------------------------------------

// Packs a valid instance. Returns one entry per item, in input order: the 0-based index of the
// item's bin, or DROPPED. The items given a bin fit: the sizes in each bin sum to at most its
// capacity. Throws std::invalid_argument if the instance is not valid, std::bad_alloc if memory
// runs out; nothing else escapes. The search is exhaustive, so some instances take very long:
// the overload with options below can be bounded.
[[nodiscard]] std::vector<std::int32_t> pack(const Instance& instance);

// What a run has done so far, as the progress callback sees it.
struct Progress {
  std::uint64_t attempts = 0;  // attempts started, the current one included
  std::uint64_t drops = 0;     // items dropped so far (every attempt before the current one)
  std::uint64_t nodes = 0;     // nodes the backtracking search has entered
  std::chrono::steady_clock::duration elapsed{};  // since pack was called
};

// How a run may be bounded and watched. The default options make pack(instance, options) the
// same run as pack(instance).
struct PackOptions {
  // The run stops soon after this time; none: no deadline.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // The run stops soon after a stop is requested through this token's source (from any thread).
  std::stop_token stop;
  // When set, called now and then, at most once per progress_interval, on the calling thread from
  // inside pack. It may request a stop through the source of `stop`; an exception it throws ends
  // the run and propagates out of pack.
  std::function<void(const Progress&)> progress;
  std::chrono::steady_clock::duration progress_interval = std::chrono::milliseconds(100);
};

// How a run ended.
enum class Outcome : std::uint8_t {
  exact,     // the run finished: `bins` is the rule's answer
  deadline,  // stopped at the deadline before it finished
  stopped,   // stopped through the stop token before it finished
};

// The nodes one refuter of the search closed: each proves that a node has no completion.
struct Closure {
  std::string_view name;  // e.g. "largest_and_total", "failure_memo", "pattern_lp"
  std::uint64_t nodes = 0;
};

// What the search did: exact for a finished run, up to the stop for a stopped one.
struct Statistics {
  std::uint64_t attempts = 0;           // placement attempts
  std::uint64_t drops = 0;              // items dropped (for a stopped run: so far)
  std::uint64_t nodes = 0;              // nodes the backtracking search entered
  std::uint64_t backtracks = 0;         // steps the search took back up one position
  std::uint64_t exact_searches = 0;     // prefixes that needed the backtracking search
  std::uint64_t greedy_places = 0;      // items placed by first fit on top of a known placement
  std::uint64_t dominance_cuts = 0;     // nodes closed because their dominant child failed
  std::uint64_t symmetry_skips = 0;     // bins skipped because a room of equal worth had failed
  std::uint64_t repeated_failures = 0;  // attempts known to fail without a search
  std::vector<Closure> closed_by;       // every refuter, cheapest first, with what it closed
  std::chrono::steady_clock::duration elapsed{};  // wall time of the call
};

// A bounded run's answer. Never partial in disguise: only an exact run has bins.
struct PackResult {
  Outcome outcome = Outcome::exact;
  // exact: one entry per item, in input order, as pack(instance) returns them. Otherwise empty:
  // the placement a stopped search held is not the rule's answer, so it is not given.
  std::vector<std::int32_t> bins;
  // The input indices of the dropped items, in the order the rule dropped them. exact: every
  // dropped item. Otherwise the items dropped before the stop: the rule's answer drops each of
  // them too, and may drop more.
  std::vector<std::int32_t> dropped;
  Statistics statistics;

  bool exact() const { return outcome == Outcome::exact; }
};

// Packs a valid instance under `options`: the same answer as pack(instance) when the run
// finishes, which it does whenever it is neither stopped nor past its deadline first. A stop or
// a deadline takes effect within a few milliseconds (the search checks them every few dozen
// nodes, LP pivots or knapsack steps); a deadline already past stops the run at its first check,
// and a run that finishes before that check is exact. Throws std::invalid_argument if the
// instance is not valid, std::bad_alloc if memory runs out, and whatever the progress callback
// throws.
[[nodiscard]] PackResult pack(const Instance& instance, const PackOptions& options);

// --- Writing ----------------------------------------------------------------------------------

// The assignment as the tool writes it: every number in decimal followed by one space, no line
// break at the end. Throws std::bad_alloc if memory runs out.
[[nodiscard]] std::string format_assignment(std::span<const std::int32_t> assignment);

}  // namespace binpack
