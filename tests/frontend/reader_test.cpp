// The instance reader: the "%d" rules byte for byte, the layout of the instance, and the state
// it leaves behind. Every text is fed whole and also one byte at a time, so that every number,
// sign and separator also straddles a block boundary.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "malformed_corpus.h"
#include "reader/instance_reader.h"
#include "support/files.h"

namespace binpack {
namespace {

using std::string_literals::operator""s;
using Values = std::vector<std::int32_t>;

constexpr std::size_t WHOLE = 1 << 20;  // larger than any text below: one read hands out all
constexpr std::size_t PIECES[] = {WHOLE, 1};

std::string piece_name(std::size_t piece) {
  return piece == WHOLE ? "whole" : "bytewise";
}

// ---------------------------------------------------------------------------------------------
// IntegerScanner: the values read before the first rejection. End of input is a rejection too,
// so every text ends in one.

struct ScanCase {
  const char* name;
  std::string text;
  Values values;
};

const ScanCase SCAN_CASES[] = {
    // White space: exactly the six bytes of the "C" locale, any amount, before and between.
    {"each_white_space_byte_separates", "1 2\t3\n4\v5\f6\r7", {1, 2, 3, 4, 5, 6, 7}},
    {"white_space_runs_and_leading", " \t\n\v\f\r 8 \r\n\r\n\t\t 9", {8, 9}},
    {"backspace_is_not_white_space", "1\b2", {1}},
    {"byte_0x0e_is_not_white_space",
     "1\x0e"
     "2",
     {1}},
    {"byte_0x1c_is_not_white_space",
     "1\x1c"
     "2",
     {1}},
    {"byte_0x1f_is_not_white_space",
     "1\x1f"
     "2",
     {1}},
    {"ctrl_z_is_not_white_space",
     "1\x1a"
     "2",
     {1}},
    {"delete_is_not_white_space",
     "1\x7f"
     "2",
     {1}},
    {"next_line_0x85_is_not_white_space",
     "1\x85"
     "2",
     {1}},
    {"no_break_space_0xa0_is_not_white_space",
     "1\xa0"
     "2",
     {1}},
    {"nul_is_not_white_space",
     "1\0"
     "2"s,
     {1}},
    {"nul_before_first_number",
     "\0"
     "5"s,
     {}},
    // Signs: at most one, directly before the digits.
    {"plus_sign", "+5", {5}},
    {"plus_sign_after_white_space", " \n+5 +6", {5, 6}},
    {"minus_sign_rejects", "-5", {}},
    {"minus_zero_rejects", "-0", {}},
    {"most_negative_rejects", "-2147483648", {}},
    {"minus_then_blank", "- 5", {}},
    {"plus_then_blank", "+ 5", {}},
    {"two_signs", "+-5", {}},
    {"two_plus_signs", "++5", {}},
    {"sign_at_end_of_input", "5 +", {5}},
    {"minus_at_end_of_input", "5 -", {5}},
    {"lone_sign", "+", {}},
    {"sign_then_letter", "+x", {}},
    {"sign_ends_a_number_and_starts_the_next", "5+6", {5, 6}},
    {"minus_ends_a_number_and_starts_the_next", "5-6", {5}},
    // Digits are decimal whatever they begin with.
    {"leading_zeros", "007", {7}},
    {"leading_zeros_after_sign", "+0009", {9}},
    {"zero_rejects", "0", {}},
    {"zeros_only_reject", "0000", {}},
    {"hex_reads_zero", "0x1F", {}},
    {"octal_looking_is_decimal", "010", {10}},
    // What ends a number stays unread for the next read.
    {"letter_ends_a_number", "5x", {5}},
    {"letter_after_digits_is_the_next_read", "5x 6", {5}},
    {"decimal_point_ends_a_number", "5.5", {5}},
    {"exponent_ends_a_number", "5e3", {5}},
    {"comma_ends_a_number", "5,6", {5}},
    {"high_byte_ends_a_number", "5\x80", {5}},
    // Bytes that cannot begin a number.
    {"empty", "", {}},
    {"white_space_only", " \t\n\v\f\r", {}},
    {"comma", ",5", {}},
    {"letter", "x5", {}},
    {"byte_order_mark",
     "\xef\xbb\xbf"
     "5",
     {}},
    {"byte_0x80",
     "\x80"
     "5",
     {}},
    {"byte_0xff",
     "\xff"
     "5",
     {}},
    {"utf8_fullwidth_digit", "\xef\xbc\x95", {}},
    // The signed 32-bit range: the value is rejected, never wrapped.
    {"largest_value", "2147483647", {2147483647}},
    {"largest_value_with_sign_and_zeros", "+0002147483647", {2147483647}},
    {"one_past_largest", "2147483648", {}},
    {"wraps_to_one_in_32_bits", "4294967297", {}},
    {"wraps_to_zero_in_32_bits", "4294967296", {}},
    {"wraps_to_one_in_64_bits", "18446744073709551617", {}},
    {"long_run_of_digits", std::string(100, '9'), {}},
    {"long_run_of_leading_zeros", std::string(100, '0') + "3", {3}},
    {"leading_zeros_longer_than_a_block", std::string(70000, '0') + "4 5", {4, 5}},
    {"value_after_a_rejected_one_is_not_reached", "5 2147483648 6", {5}},
};

// Test names carry the case name, not a dump of its bytes.
void PrintTo(const ScanCase& scan, std::ostream* os) {
  *os << scan.name;
}

class ScannerTest : public ::testing::TestWithParam<std::tuple<ScanCase, std::size_t>> {};

TEST_P(ScannerTest, ReadsValuesUntilTheFirstRejection) {
  const auto& [scan, piece] = GetParam();
  StringSource source(scan.text, piece);
  IntegerScanner scanner(source);
  Values read;
  std::int32_t value = 0;
  // Bounded, so a scanner that never rejects cannot hang the test.
  while (read.size() <= scan.values.size() &&
         scanner.next_positive(value) == IntegerScanner::Result::ok) {
    read.push_back(value);
  }
  EXPECT_EQ(read, scan.values);
}

INSTANTIATE_TEST_SUITE_P(Rules, ScannerTest,
                         ::testing::Combine(::testing::ValuesIn(SCAN_CASES),
                                            ::testing::ValuesIn(PIECES)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  piece_name(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------------------------
// read_instance: the layout B, capacities, N, sizes, and the state an accepted instance leaves.
// Rejected instances are files in malformed/, below.

struct InstanceCase {
  const char* name;
  std::string text;
  Values rooms;
  Values sizes;
};

const InstanceCase INSTANCE_CASES[] = {
    {"worked_example", "2 10 5 4 7 6 3 2", {10, 5}, {7, 6, 3, 2}},
    {"one_bin_one_item", "1 5 1 5", {5}, {5}},
    {"lines_carry_no_meaning", "2\n10\r\n5 4\t7\v6\f3\r2\n", {10, 5}, {7, 6, 3, 2}},
    {"trailing_text_is_never_read", "1 5 1 5 99 x", {5}, {5}},
    {"letter_glued_to_the_last_size", "1 5 1 5x", {5}, {5}},
    {"trailing_garbage_bytes", "1 5 1 5 \xef\xbb\xbf\x80\0,"s, {5}, {5}},
    {"plus_signs_and_leading_zeros", "+1 +05 01 007", {5}, {7}},
    {"largest_values", "1 2147483647 2 2147483647 1", {2147483647}, {2147483647, 1}},
    {"many_items",
     "1 100 12" + std::string(12, ' ') + "1 2 3 4 5 6 7 8 9 10 11 12",
     {100},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
};

void PrintTo(const InstanceCase& instance, std::ostream* os) {
  *os << instance.name;
}

class ReadInstanceTest : public ::testing::TestWithParam<std::tuple<InstanceCase, std::size_t>> {};

TEST_P(ReadInstanceTest, AcceptsAndFillsTheState) {
  const auto& [instance, piece] = GetParam();
  StringSource source(instance.text, piece);
  PackingState state;
  ASSERT_TRUE(read_instance(source, state));

  const auto bins = static_cast<std::int32_t>(instance.rooms.size());
  const auto items = static_cast<std::int32_t>(instance.sizes.size());
  EXPECT_EQ(state.bin_count, bins);
  EXPECT_EQ(state.bin_room, instance.rooms);
  EXPECT_EQ(state.item_count, items);
  EXPECT_EQ(state.item_size, instance.sizes);
  Values identity(instance.sizes.size());
  std::iota(identity.begin(), identity.end(), 0);
  EXPECT_EQ(state.item_origin, identity);
  EXPECT_EQ(state.item_bin.size(), instance.sizes.size());
  EXPECT_EQ(state.deepest_failure, 0);
}

INSTANTIATE_TEST_SUITE_P(Layout, ReadInstanceTest,
                         ::testing::Combine(::testing::ValuesIn(INSTANCE_CASES),
                                            ::testing::ValuesIn(PIECES)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  piece_name(std::get<1>(info.param));
                         });

// Rejected instances: the table of malformed files, one defect each, that the command-line test
// also runs through the executable.

class MalformedFileTest : public ::testing::TestWithParam<std::tuple<std::string, std::size_t>> {};

TEST_P(MalformedFileTest, IsRejected) {
  const auto& [file, piece] = GetParam();
  const std::optional<std::string> text = testing::read_file(testing::malformed_dir() / file);
  ASSERT_TRUE(text.has_value()) << file;
  StringSource source(*text, piece);
  PackingState state;
  EXPECT_FALSE(read_instance(source, state));
}

INSTANTIATE_TEST_SUITE_P(Corpus, MalformedFileTest,
                         ::testing::Combine(::testing::ValuesIn(testing::malformed_files()),
                                            ::testing::ValuesIn(PIECES)),
                         [](const auto& info) {
                           return testing::malformed_case_name(std::get<0>(info.param)) + "_" +
                                  piece_name(std::get<1>(info.param));
                         });

// A declared count is only a promise: memory follows the values that actually arrive, so a
// short instance announcing two billion values is turned away without reserving gigabytes.
TEST(ReadInstance, HugeDeclaredCountsReserveLittle) {
  constexpr std::size_t SMALL = 1 << 20;
  {
    StringSource source("2000000000 1 2 3");
    PackingState state;
    EXPECT_FALSE(read_instance(source, state));
    EXPECT_LT(state.bin_room.capacity(), SMALL);
  }
  {
    StringSource source("1 5 2000000000 1 2 3");
    PackingState state;
    EXPECT_FALSE(read_instance(source, state));
    EXPECT_LT(state.item_size.capacity(), SMALL);
    EXPECT_LT(state.item_origin.capacity(), SMALL);
    EXPECT_LT(state.item_bin.capacity(), SMALL);
  }
}

// ---------------------------------------------------------------------------------------------
// The reader decides as soon as the outcome is certain and never asks for more: on a pipe that
// stays open, one more read would wait forever.

// Hands out its text one byte at a time; asking for anything beyond it is a failure.
class NoMoreSource final : public ByteSource {
 public:
  explicit NoMoreSource(std::string text) : text_(std::move(text)) {}
  std::ptrdiff_t read_some(char* buffer, std::size_t) override {
    if (used_ == text_.size()) {
      asked_past_end_ = true;
      return -1;
    }
    buffer[0] = text_[used_++];
    return 1;
  }
  bool asked_past_end() const { return asked_past_end_; }

 private:
  std::string text_;
  std::size_t used_ = 0;
  bool asked_past_end_ = false;
};

struct OpenEndedCase {
  const char* name;
  const char* text;
  bool accepted;
};

const OpenEndedCase OPEN_ENDED_CASES[] = {
    {"blank_after_last_size", "1 5 1 5 ", true},
    {"letter_after_last_size", "1 5 1 5x", true},
    {"zero_bin_count", "0 ", false},
    {"zero_item_count", "1 5 0\n", false},
    {"negative_after_its_first_digit", "1 5 1 -5", false},
    {"overflow_at_its_digit", "1 5 1 99999999999", false},
    {"letter_instead_of_a_size", "1 5 2 3 x", false},
    {"sign_before_blank", "1 5 1 + ", false},
};

void PrintTo(const OpenEndedCase& prefix, std::ostream* os) {
  *os << prefix.name;
}

class OpenEndedTest : public ::testing::TestWithParam<OpenEndedCase> {};

TEST_P(OpenEndedTest, DecidesWithoutReadingFurther) {
  NoMoreSource source(GetParam().text);
  PackingState state;
  EXPECT_EQ(read_instance(source, state), GetParam().accepted);
  EXPECT_FALSE(source.asked_past_end());
}

INSTANTIATE_TEST_SUITE_P(Prefixes, OpenEndedTest, ::testing::ValuesIn(OPEN_ENDED_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace binpack
