// The picture helper's reading of an assignment and its escaping of text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/assignment_text.h"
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

TEST(XmlEscape, ReplacesTheFiveMarkupCharacters) {
  EXPECT_EQ(xml_escape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
  EXPECT_EQ(xml_escape("#3: 7 (50.0%)"), "#3: 7 (50.0%)");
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
