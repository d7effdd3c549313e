// Every file in malformed/ holds one defect and is rejected by the executable: status 1, nothing
// printed on any stream, and a named output file left behind empty. A new defect needs only a new
// file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "malformed_corpus.h"
#include "support/files.h"
#include "support/tool_process.h"

namespace binpack::testing {
namespace {

class Malformed : public ::testing::TestWithParam<std::string> {};

TEST_P(Malformed, IsRejectedSilently) {
  const std::filesystem::path file = malformed_dir() / GetParam();
  const std::optional<std::string> text = read_file(file);
  ASSERT_TRUE(text.has_value());

  const ToolRun piped = run_tool({.input = *text});
  EXPECT_EQ(piped.status, 1) << "on standard input";
  EXPECT_EQ(piped.out, "") << "on standard input";
  EXPECT_EQ(piped.err, "") << "on standard input";

  const ScratchDir scratch;
  const std::string output = scratch.path("assignment.txt").string();
  const ToolRun named = run_tool({.args = {file.string(), output}});
  EXPECT_EQ(named.status, 1) << "as a named file";
  EXPECT_EQ(named.out, "") << "as a named file";
  EXPECT_EQ(named.err, "") << "as a named file";
  EXPECT_EQ(read_file(output), "") << "the output file is created empty";
}

INSTANTIATE_TEST_SUITE_P(Corpus, Malformed, ::testing::ValuesIn(malformed_files()),
                         [](const auto& info) { return malformed_case_name(info.param); });

}  // namespace
}  // namespace binpack::testing
