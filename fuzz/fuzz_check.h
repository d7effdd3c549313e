// How a fuzz target reports a broken expectation: a message on stderr and abort(), which both
// libFuzzer and the corpus replay program treat as a failure with the input saved or named.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace binpack::fuzzing {

[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n%.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void require(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) fail(what, detail);
}

}  // namespace binpack::fuzzing
