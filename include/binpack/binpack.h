// binpack as a library: read an instance the way the binpack tool reads it, pack it by the tool's
// rule, and get the assignment the tool would print.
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
// No function keeps state between calls. Link with binpack::solver (find_package(binpack)).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace binpack {

// The bin of a dropped item in an assignment.
inline constexpr std::int32_t DROPPED = -1;

// A packing problem: bins and items in their input order. A valid instance has at least one bin
// and at least one item, and every capacity and size lies in 1 .. 2147483647.
struct Instance {
  std::vector<std::int32_t> capacities;  // capacities[b] is the capacity of bin b
  std::vector<std::int32_t> sizes;       // sizes[i] is the size of item i
};

// Reads instance text under exactly the rules of the binpack tool: the bin count, the
// capacities, the item count and the sizes as decimal integers separated by white space, each
// read as the C "%d" conversion reads it and required to be at least 1; text after the last size
// is ignored. Returns the instance, always valid; or std::nullopt when the tool would reject the
// text (exit status 1), which includes running out of memory while reading it.
std::optional<Instance> parse_instance(std::string_view text);

// Packs a valid instance. Returns one entry per item, in input order: the 0-based index of the
// item's bin, or DROPPED. The items given a bin fit: the sizes in each bin sum to at most its
// capacity. Throws std::invalid_argument if the instance is not valid, std::bad_alloc if memory
// runs out; nothing else escapes. The search is exhaustive, so some instances take very long.
std::vector<std::int32_t> pack(const Instance& instance);

// The assignment as the tool writes it: every number in decimal followed by one space, no line
// break at the end. Throws std::bad_alloc if memory runs out.
std::string format_assignment(std::span<const std::int32_t> assignment);

}  // namespace binpack
