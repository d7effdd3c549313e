// Every file in malformed/ holds one defect and is rejected: status 1, nothing printed on any
// stream, and a named output file left behind empty. A new defect needs only a new file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tool_process.h"

namespace binpack {
namespace {

namespace fs = std::filesystem;
using testing::run_tool;
using testing::ToolRun;

const fs::path CORPUS = fs::path(BINPACK_TEST_DATA) / "malformed";

std::vector<std::string> corpus_files() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(CORPUS)) {
    if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

class Malformed : public ::testing::TestWithParam<std::string> {};

TEST_P(Malformed, IsRejectedSilently) {
  const fs::path file = CORPUS / GetParam();

  const ToolRun piped = run_tool({.input = read_file(file)});
  EXPECT_EQ(piped.status, 1) << "on standard input";
  EXPECT_EQ(piped.out, "") << "on standard input";
  EXPECT_EQ(piped.err, "") << "on standard input";

  std::string scratch = ::testing::TempDir() + "binpack_malformed_XXXXXX";
  ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
  const fs::path output = fs::path(scratch) / "assignment.txt";
  const ToolRun named = run_tool({.args = {file.string(), output.string()}});
  EXPECT_EQ(named.status, 1) << "as a named file";
  EXPECT_EQ(named.out, "") << "as a named file";
  EXPECT_EQ(named.err, "") << "as a named file";
  EXPECT_TRUE(fs::exists(output));
  EXPECT_EQ(read_file(output), "");
  fs::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(Corpus, Malformed, ::testing::ValuesIn(corpus_files()),
                         [](const auto& info) {
                           return info.param.substr(0, info.param.size() - 4);
                         });

}  // namespace
}  // namespace binpack
