// A count declares how many values follow, but memory must follow the values that actually
// arrive: an input that declares two billion of them and ends after a few is rejected at once,
// with no more memory than a tiny instance needs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/tool_process.h"

namespace binpack::testing {
namespace {

// Generous: a sanitizer build starts far below it, and arrays for the declared count alone would
// need gigabytes.
constexpr long PEAK_RSS_LIMIT_KIB = 64 * 1024;

struct Case {
  const char* name;
  const char* input;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class DeclaredCount : public ::testing::TestWithParam<Case> {};

TEST_P(DeclaredCount, RejectedWithSmallFootprint) {
  const ToolRun outcome = run_tool({.input = GetParam().input});
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_LT(outcome.peak_rss_kib, PEAK_RSS_LIMIT_KIB);
}

INSTANTIATE_TEST_SUITE_P(
    FarBeyondInput, DeclaredCount,
    ::testing::Values(Case{"ItemCount", "1 5 2000000000 1 2 3"},
                      Case{"BinCount", "2000000000 1 2 3"},
                      Case{"LargestItemCount", "3 7 7 7 2147483647 1 1 1 1 1 1 1 1 x"},
                      Case{"BothCounts", "2147483647 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace binpack::testing
