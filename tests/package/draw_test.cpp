// The picture helper's reading of an assignment and its escaping of text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/assignment_text.h"
#include "draw/picture_text.h"
#include "draw/svg_picture.h"

namespace binpack::draw {
namespace {

using Values = std::vector<std::int32_t>;

struct AssignmentCase {
  const char* name;
  const char* text;
  bool accepted;
  Values bins;
};

void PrintTo(const AssignmentCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadAssignment : public ::testing::TestWithParam<AssignmentCase> {};

// Two bins of capacity 10 and 5; items of sizes 7, 6, 3 and 2, as in the worked example.
TEST_P(ReadAssignment, AcceptsExactlyTheValidAssignments) {
  const AssignmentCase& c = GetParam();
  Values bins;
  ASSERT_EQ(read_assignment(c.text, {10, 5}, {7, 6, 3, 2}, bins), c.accepted);
  if (c.accepted) {
    EXPECT_EQ(bins, c.bins);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAssignment,
    ::testing::Values(AssignmentCase{"tool_output", "0 -1 1 0 ", true, {0, -1, 1, 0}},
                      AssignmentCase{
                          "line_break_and_tabs", "\t0\n-1\r\n1 +0\n", true, {0, -1, 1, 0}},
                      AssignmentCase{"other_valid_assignment", "-1 0 -1 1", true, {-1, 0, -1, 1}},
                      AssignmentCase{"everything_dropped", "-1 -1 -1 -1", true, {-1, -1, -1, -1}},
                      AssignmentCase{"too_few_numbers", "0 -1 1", false, {}},
                      AssignmentCase{"too_many_numbers", "0 -1 1 0 0", false, {}},
                      AssignmentCase{"text_after_the_numbers", "0 -1 1 0 x", false, {}},
                      AssignmentCase{"letter_glued_to_a_number", "0 -1 1 0x", false, {}},
                      AssignmentCase{"comma_separated", "0,-1,1,0", false, {}},
                      AssignmentCase{"bin_out_of_range", "0 -1 2 0", false, {}},
                      AssignmentCase{"below_minus_one", "0 -2 1 0", false, {}},
                      AssignmentCase{"overfilled_bin", "0 0 1 0", false, {}},
                      AssignmentCase{"detached_sign", "0 - 1 1 0", false, {}},
                      AssignmentCase{"double_sign", "0 +-1 1 0", false, {}},
                      AssignmentCase{"beyond_64_bits", "0 -1 1 99999999999999999999", false, {}},
                      AssignmentCase{"empty", "", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader takes the text in pieces: cut anywhere, even inside a number or before its sign,
// it comes to the same answer.
TEST_P(ReadAssignment, SameAnswerFedByteByByte) {
  const AssignmentCase& c = GetParam();
  const Values capacities = {10, 5};
  const Values sizes = {7, 6, 3, 2};
  AssignmentReader reader(capacities, sizes);
  bool going = true;
  for (const char* at = c.text; going && *at != '\0'; ++at) going = reader.feed({at, 1});
  Values bins;
  ASSERT_EQ(going && reader.finish(bins), c.accepted);
  if (c.accepted) {
    EXPECT_EQ(bins, c.bins);
  }
}

// A text is rejected as soon as no valid assignment could go on from it, so nothing after that
// need be read: `next` is the piece in which that becomes known.
TEST(AssignmentReader, RejectsAsSoonAsNoValidAssignmentCanFollow) {
  const Values capacities = {10, 5};
  const Values sizes = {7, 6, 3, 2};
  const struct {
    const char* valid_so_far;
    const char* next;
  } cases[] = {
      {"0 -1 1 0 ", "0"},            // a number too many
      {"0 -1 1 0\n", "x"},           // anything after the last number
      {"0 ", "0 "},                  // bin 0 overfilled, known when the number ends
      {"0 -1 ", "2"},                // no bin 2
      {"0 -", "2"},                  // nothing below -1
      {"0 00000000000000000", "2"},  // leading zeros, then no bin 2
      {"0 +", "-"},                  // two signs
  };
  for (const auto& c : cases) {
    AssignmentReader reader(capacities, sizes);
    ASSERT_TRUE(reader.feed(c.valid_so_far)) << c.valid_so_far;
    EXPECT_FALSE(reader.feed(c.next)) << c.valid_so_far << c.next;
  }
}

TEST(XmlEscape, ReplacesTheFiveMarkupCharacters) {
  EXPECT_EQ(xml_escape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
  EXPECT_EQ(xml_escape("#3: 7 (50.0%)"), "#3: 7 (50.0%)");
}

TEST(PictureNumbers, FillsAreExactAndOnlyAFullBinShowsAHundredPercent) {
  EXPECT_EQ(percent_down(9666, 9669), "99.9%");
  EXPECT_EQ(percent_down(9669, 9669), "100.0%");
  EXPECT_EQ(percent_down(2147483646, 2147483647), "99.9%");
  EXPECT_EQ(percent_down(1, 3), "33.3%");
  EXPECT_EQ(percent_down(2, 3), "66.6%");
  EXPECT_EQ(percent_down(0, 5), "0.0%");
  // Totals of millions of bins near 2^31: a thousand times them is beyond 64 bits.
  EXPECT_EQ(percent_down(std::int64_t{1} << 62, (std::int64_t{1} << 62) + 1), "99.9%");
  EXPECT_EQ(grouped(9666), "9,666");
  EXPECT_EQ(grouped(0), "0");
  EXPECT_EQ(grouped(100), "100");
  EXPECT_EQ(grouped(1000000), "1,000,000");
  EXPECT_EQ(grouped(2147483647), "2,147,483,647");
  EXPECT_EQ(plural(1, "item"), "1 item");
  EXPECT_EQ(plural(1000, "item"), "1,000 items");
}

TEST(PictureNumbers, TextWidthBoundsEveryCharacter) {
  // At least the widest advance among the common sans-serif fonts (DejaVu Sans: digits 0.636
  // em, '#' 0.838, 'm' 0.974, '%' 0.950).
  EXPECT_GE(text_width("0123456789", 10), 63.6);
  EXPECT_GE(text_width("#", 10), 8.38);
  EXPECT_GE(text_width("m%", 10), 19.24);
  EXPECT_EQ(text_width("", 10), 0);
}

TEST(SvgPicture, MergesItemsTooThinToDrawIntoOneBandPerBin) {
  // Bin 0 holds 600, then 300 items of size 1, each 0.24 px tall: one band of 300.
  Values sizes{600};
  sizes.resize(301, 1);
  const std::string svg = svg_picture({1000}, sizes, Values(301, 0));
  EXPECT_NE(svg.find("class=\"band\" data-items=\"300\" data-size=\"300\" data-bin=\"0\""),
            std::string::npos);
  EXPECT_NE(svg.find("<title>300 items of total size 300, each too thin to draw</title>"),
            std::string::npos);
  EXPECT_NE(svg.find(">300</text>"), std::string::npos);  // "300 items" is wider than the bin
  EXPECT_EQ(svg.find("data-index=\"1\""), std::string::npos);
  EXPECT_NE(svg.find("(90.0%)"), std::string::npos);
}

TEST(SvgPicture, ManyBinsMakeASummaryWhoseSizeFollowsThePage) {
  // 10,000 bins of capacity 3, each with a size-1 and a size-2 item but the last, left empty.
  const std::size_t bins = 10000;
  Values capacities(bins, 3), sizes, assignment;
  for (std::size_t bin = 0; bin + 1 < bins; ++bin) {
    sizes.insert(sizes.end(), {1, 2});
    assignment.insert(assignment.end(),
                      {static_cast<std::int32_t>(bin), static_cast<std::int32_t>(bin)});
  }
  sizes.push_back(3);
  assignment.push_back(-1);
  const std::string svg = svg_picture(capacities, sizes, assignment);
  EXPECT_NE(svg.find("class=\"summary\""), std::string::npos);
  EXPECT_NE(svg.find("data-full-bins=\"9999\" data-empty-bins=\"1\""), std::string::npos);
  EXPECT_NE(svg.find("data-least-bin=\"9999\" data-least-fill=\"0\""), std::string::npos);
  EXPECT_NE(svg.find("data-dropped-items=\"1\" data-dropped-size=\"3\" data-largest-dropped=\"3\""),
            std::string::npos);
  EXPECT_EQ(svg.find("bin-column"), std::string::npos);
  EXPECT_LT(svg.size(), 64u * 1024);
}

TEST(SvgPicture, TooManyColumnsOfDroppedItemsMakeASummary) {
  // One bin of 10 and items of 10: every dropped item fills a column of its own.
  for (const std::size_t dropped : {std::size_t{20}, std::size_t{21}}) {
    Values assignment(dropped + 1, -1);
    assignment[0] = 0;
    const std::string svg = svg_picture({10}, Values(dropped + 1, 10), assignment);
    const bool columns = dropped <= 20;
    EXPECT_EQ(svg.find("class=\"columns\"") != std::string::npos, columns) << dropped;
    EXPECT_EQ(svg.find("data-columns=\"20\"") != std::string::npos, columns) << dropped;
    EXPECT_EQ(svg.find("class=\"summary\"") != std::string::npos, !columns) << dropped;
  }
}

TEST(SvgPicture, DrawsEveryItemOnceWithItsNumbers) {
  const std::string svg = svg_picture({10, 5}, {7, 6, 3, 2}, {0, -1, 1, 0});
  EXPECT_NE(svg.find("data-index=\"1\" data-size=\"6\" data-bin=\"-1\""), std::string::npos);
  EXPECT_NE(svg.find("data-bin=\"0\" data-capacity=\"10\" data-fill=\"9\""), std::string::npos);
  EXPECT_NE(svg.find("data-dropped-items=\"1\" data-dropped-size=\"6\""), std::string::npos);
  EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
}

}  // namespace
}  // namespace binpack::draw
