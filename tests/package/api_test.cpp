// The public interface of <binpack/binpack.h>: the same reading rules and the same assignment as
// the command line, and the documented failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "binpack/binpack.h"
#include "instance_families.h"
#include "oracle/literal_search.h"

namespace binpack {
namespace {

using Values = std::vector<std::int32_t>;

struct ParseCase {
  const char* name;
  const char* text;
  bool accepted;
  Values capacities;
  Values sizes;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << c.name;
}

class ParseInstance : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseInstance, FollowsTheToolsReadingRules) {
  const ParseCase& c = GetParam();
  const std::optional<Instance> instance = parse_instance(c.text);
  ASSERT_EQ(instance.has_value(), c.accepted);
  if (!c.accepted) return;
  EXPECT_EQ(instance->capacities, c.capacities);
  EXPECT_EQ(instance->sizes, c.sizes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseInstance,
    ::testing::Values(
        ParseCase{"worked_example", "2 10 5\n4 7 6 3 2\n", true, {10, 5}, {7, 6, 3, 2}},
        ParseCase{"trailing_text_ignored", "1 5 1 5 99 x", true, {5}, {5}},
        ParseCase{"letter_right_after_last_size", "1 5 1 5x", true, {5}, {5}},
        ParseCase{"plus_sign", "1 +5 1 5", true, {5}, {5}},
        ParseCase{"leading_zeros_are_decimal", "1 5 1 007", true, {5}, {7}},
        ParseCase{"largest_value", "1 2147483647 1 2147483647", true, {2147483647}, {2147483647}},
        ParseCase{"all_six_blanks", " \t\n\v\f\r1\r\n5 1 5", true, {5}, {5}},
        ParseCase{"hex_reads_as_zero", "1 0x1F 1 5", false, {}, {}},
        ParseCase{"detached_sign", "1 5 1 - 5", false, {}, {}},
        ParseCase{"no_bins", "0", false, {}, {}}, ParseCase{"no_items", "1 5 0", false, {}, {}},
        ParseCase{"negative_capacity", "2 5 -3 1 1", false, {}, {}},
        ParseCase{"ends_early", "1 5 2 3", false, {}, {}},
        ParseCase{"size_not_a_number", "2 5 7 3 5 x 3", false, {}, {}},
        ParseCase{"above_int32", "1 2147483648 1 1", false, {}, {}},
        ParseCase{"byte_order_mark",
                  "\xEF\xBB\xBF"
                  "1 5 1 5",
                  false,
                  {},
                  {}},
        ParseCase{"empty", "", false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectedCase {
  const char* name;
  const char* text;
  ParseError::Reason reason;
  std::size_t offset;
  std::size_t value_index;
};

void PrintTo(const RejectedCase& c, std::ostream* out) {
  *out << c.name;
}

class RejectedText : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedText, SaysWhyAndWhere) {
  const RejectedCase& c = GetParam();
  ParseError error;
  ASSERT_FALSE(parse_instance(c.text, error).has_value());
  EXPECT_EQ(error.reason, c.reason);
  EXPECT_EQ(error.offset, c.offset);
  EXPECT_EQ(error.value_index, c.value_index);
}

using Reason = ParseError::Reason;
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedText,
    ::testing::Values(
        RejectedCase{"empty", "", Reason::ended_early, 0, 0},
        RejectedCase{"only_blanks", " \n\t", Reason::ended_early, 3, 0},
        RejectedCase{"no_bins", "0", Reason::below_one, 0, 0},
        RejectedCase{"letter_capacity", "2 5 x 1 1", Reason::not_a_number, 4, 2},
        RejectedCase{"negative_capacity", "2 5 -3 1 1", Reason::below_one, 4, 2},
        RejectedCase{"detached_sign", "1 5 1 - 5", Reason::not_a_number, 6, 3},
        RejectedCase{"sign_at_end", "1 5 1 +", Reason::not_a_number, 6, 3},
        RejectedCase{"hex_reads_as_zero", "1 0x1F 1 5", Reason::below_one, 2, 1},
        RejectedCase{"no_items", "1 5 0", Reason::below_one, 4, 2},
        RejectedCase{"ends_early", "1 5 2 3\n", Reason::ended_early, 8, 4},
        RejectedCase{"size_not_a_number", "2 5 7 3 5 x 3", Reason::not_a_number, 10, 5},
        RejectedCase{"above_int32", "1 2147483648 1 1", Reason::too_large, 2, 1},
        RejectedCase{"long_zeros_then_too_large", "1 5 1 0000000000002147483648",
                     Reason::too_large, 6, 3},
        RejectedCase{"byte_order_mark",
                     "\xEF\xBB\xBF"
                     "1 5 1 5",
                     Reason::not_a_number, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Past the reader's first block of 64 KiB the offset still counts from the start of the text.
TEST(RejectedText, CountsOffsetsAcrossBlocks) {
  std::string text = "1 5 30000";
  for (int i = 0; i < 20000; ++i) text += " 1";
  const std::size_t bad = text.size() + 1;
  text += " -1";
  ParseError error;
  ASSERT_FALSE(parse_instance(text, error).has_value());
  EXPECT_EQ(error.reason, Reason::below_one);
  EXPECT_EQ(error.offset, bad);
  EXPECT_EQ(error.value_index, 3u + 20000u);
  EXPECT_EQ(describe(error), "value 20003 at byte " + std::to_string(bad) + ": below 1");
}

TEST(ParseInstance, RejectsEveryFileOfTheMalformedCorpus) {
  const std::filesystem::path corpus = std::filesystem::path(BINPACK_TEST_DATA) / "malformed";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_FALSE(parse_instance(text).has_value()) << entry.path().filename();
    ParseError error;
    EXPECT_FALSE(parse_instance(text, error).has_value()) << entry.path().filename();
    EXPECT_LE(error.offset, text.size()) << entry.path().filename();
    EXPECT_NE(error.reason, Reason::out_of_memory) << entry.path().filename();
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(Pack, WorkedExample) {
  const Instance instance{{10, 5}, {7, 6, 3, 2}};
  EXPECT_EQ(pack(instance), (Values{0, DROPPED, 1, 0}));
  EXPECT_EQ(format_assignment(pack(instance)), "0 -1 1 0 ");
}

// Every family of the solver tests, against the literal search, through text and back.
TEST(Pack, MatchesLiteralSearchThroughTextAndBack) {
  constexpr int INSTANCES_PER_FAMILY = 200;
  testing::Random random(20240611);
  for (const testing::Family& family : testing::instance_families()) {
    for (int i = 0; i < INSTANCES_PER_FAMILY; ++i) {
      const oracle::Instance reference = family.make(random);
      const std::optional<Instance> parsed = parse_instance(oracle::to_text(reference));
      ASSERT_TRUE(parsed.has_value()) << family.name << " " << i;
      ASSERT_EQ(parsed->capacities, reference.capacity);
      ASSERT_EQ(parsed->sizes, reference.size);
      ASSERT_EQ(format_assignment(pack(*parsed)), oracle::literal_assignment(reference))
          << family.name << " " << i << ": " << oracle::to_text(reference);
    }
  }
}

TEST(Pack, LeavesEveryBinWithinItsCapacity) {
  const Instance instance{{9, 1, 12}, {5, 5, 5, 4, 4, 3, 1, 1, 1}};
  const Values bins = pack(instance);
  ASSERT_EQ(bins.size(), instance.sizes.size());
  std::vector<long long> fill(instance.capacities.size(), 0);
  for (std::size_t item = 0; item < bins.size(); ++item) {
    if (bins[item] == DROPPED) continue;
    ASSERT_GE(bins[item], 0);
    ASSERT_LT(static_cast<std::size_t>(bins[item]), fill.size());
    fill[static_cast<std::size_t>(bins[item])] += instance.sizes[item];
  }
  for (std::size_t bin = 0; bin < fill.size(); ++bin) {
    EXPECT_LE(fill[bin], instance.capacities[bin]) << "bin " << bin;
  }
}

struct InvalidCase {
  const char* name;
  Instance instance;
};

void PrintTo(const InvalidCase& c, std::ostream* out) {
  *out << c.name;
}

class PackInvalid : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(PackInvalid, ThrowsInvalidArgument) {
  EXPECT_THROW(pack(GetParam().instance), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackInvalid,
    ::testing::Values(InvalidCase{"no_bins", {{}, {1}}}, InvalidCase{"no_items", {{1}, {}}},
                      InvalidCase{"zero_capacity", {{4, 0}, {1}}},
                      InvalidCase{"negative_size", {{4}, {1, -2}}},
                      InvalidCase{"lowest_size", {{4}, {std::numeric_limits<int>::min()}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatAssignment, WritesEveryNumberFollowedByOneSpace) {
  EXPECT_EQ(format_assignment(Values{}), "");
  EXPECT_EQ(format_assignment(Values{-1}), "-1 ");
  EXPECT_EQ(format_assignment(Values{0, 2147483647, -1, 12}), "0 2147483647 -1 12 ");
}

}  // namespace
}  // namespace binpack
