// The paths a run writes, through the real executable: a symbolic link's target is replaced and
// the link kept, other hard links keep the old contents, the mode is kept, and concurrent runs on
// one path leave the whole assignment of one of them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/instance.h"
#include "support/tool_process.h"

namespace binpack {
namespace {

namespace fs = std::filesystem;
using testing::draw_path;
using testing::file_names;
using testing::names_added;
using testing::read_file;
using testing::run_tool;
using testing::ToolRun;
using testing::write_file;

class OutputPaths : public ::testing::Test {
 protected:
  testing::ScratchDir scratch_;
  const fs::path dir_ = scratch_.path();
};

// ---------------------------------------------------------------------------------------------
// Concurrent runs of different instances on one output path: each replaces the file as a whole,
// so it ends as the whole assignment of one of them.

TEST_F(OutputPaths, ConcurrentRunsLeaveOneWholeAssignment) {
  constexpr int RUNS = 4;
  std::vector<std::string> inputs;
  std::vector<std::string> assignments;
  for (int k = 0; k < RUNS; ++k) {
    // Different bin counts give different numbers, and different item counts lengths.
    testing::Instance instance{std::vector<std::int32_t>(k + 2, 1), {}};
    for (int i = 0; i < 100000 + 1000 * k; ++i) instance.size.push_back(1);
    inputs.push_back((dir_ / ("instance" + std::to_string(k) + ".txt")).string());
    write_file(inputs.back(), testing::to_text(instance));
    assignments.push_back(run_tool({.args = {inputs.back()}}).out);
  }
  const std::string output = (dir_ / "assignment.txt").string();
  std::set<std::string> known = {"assignment.txt"};
  for (const std::string& input : inputs) known.insert(fs::path(input).filename().string());

  for (int trial = 0; trial < 10; ++trial) {
    std::vector<int> statuses(RUNS, -1);
    std::vector<std::thread> runs;
    for (int k = 0; k < RUNS; ++k) {
      runs.emplace_back([&, k] { statuses[k] = run_tool({.args = {inputs[k], output}}).status; });
    }
    for (std::thread& run : runs) run.join();
    EXPECT_EQ(statuses, std::vector<int>(RUNS, 0));
    const std::optional<std::string> left = read_file(output);
    ASSERT_TRUE(left.has_value());
    EXPECT_NE(std::find(assignments.begin(), assignments.end(), *left), assignments.end())
        << "trial " << trial << ": " << left->size() << " bytes, none of the assignments";
    EXPECT_EQ(names_added(dir_, known), std::vector<std::string>());
  }
}

// ---------------------------------------------------------------------------------------------
// Names: a symbolic link's target is replaced and the link stays; another hard link to the file
// keeps the old contents; the replacement keeps the file's mode.

TEST_F(OutputPaths, LinksAndModes) {
  const std::string instance_text = "2 10 5 4 7 6 3 2\n";
  const std::string assignment = "0 -1 1 0 ";
  const std::string target = (dir_ / "target.txt").string();
  const std::string link = (dir_ / "link.txt").string();
  const std::string other_name = (dir_ / "other_name.txt").string();

  write_file(target, instance_text);
  ::chmod(target.c_str(), 0640);
  fs::create_symlink("target.txt", link);  // relative, as links usually are
  fs::create_hard_link(target, other_name);
  const ToolRun through_link = run_tool({.args = {link, link}});
  EXPECT_EQ(through_link.status, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "target.txt");
  EXPECT_EQ(read_file(target), assignment);
  EXPECT_EQ(read_file(other_name), instance_text) << "the other name keeps the instance";
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // So does another name of a separate output.
  const std::string separate = (dir_ / "separate.txt").string();
  const std::string alias = (dir_ / "alias.txt").string();
  write_file(separate, "old contents");
  fs::create_hard_link(separate, alias);
  EXPECT_EQ(run_tool({.args = {other_name, separate}}).status, 0);
  EXPECT_EQ(read_file(separate), assignment);
  EXPECT_EQ(read_file(alias), "old contents");

  // A rejected run through a link to a separate output empties the target, not the link.
  const std::string bad = (dir_ / "bad.txt").string();
  write_file(bad, "1 5 1 -5");
  const ToolRun rejected = run_tool({.args = {bad, link}});
  EXPECT_EQ(rejected.status, 1);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(target), "");

  // The picture helper follows links the same way.
  const std::string shown = (dir_ / "shown.txt").string();
  write_file(shown, instance_text);
  write_file(target, assignment);
  const ToolRun drawn = run_tool({.args = {shown, link, link}, .program = draw_path()});
  EXPECT_EQ(drawn.status, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(read_file(target)->find("<svg"), std::string::npos);
  EXPECT_EQ(names_added(dir_, {"target.txt", "link.txt", "other_name.txt", "separate.txt",
                               "alias.txt", "bad.txt", "shown.txt"}),
            std::vector<std::string>());
}

}  // namespace
}  // namespace binpack
