// A regular output file is replaced, never overwritten, by both programs, through the real
// executables: an input named as the output too keeps its bytes when the run fails (a full file
// system, a file size limit), is rejected (an instance its user may not read) or is stopped while
// it writes; no temporary file is ever left behind.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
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
using testing::ToolCall;
using testing::ToolRun;
using testing::write_file;

// One bin that holds everything and `items` items of size 1: the assignment is "0 " per item.
std::string one_bin_instance(int items) {
  testing::Instance instance{{2147483647}, std::vector<std::int32_t>(items, 1)};
  return testing::to_text(instance);
}

// A run that names one of its inputs as its output, the files it starts from, and what that
// input holds after a run that succeeds.
struct InPlaceRun {
  std::string name;
  std::string program;  // empty for the tool
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> files;  // path and bytes, written before a run
  std::string file;                                        // the input that is the output
  std::string before;
  std::string after;

  void write_files() const {
    for (const auto& [path, bytes] : files) write_file(path, bytes);
  }
  ToolCall call() const { return {.args = args, .program = program}; }
};

// The three ways the programs name an input as their output: the tool's instance, and the
// picture helper's assignment or instance, all in `dir`. The picture helper's instance may be a
// smaller one, to keep its runs short.
std::vector<InPlaceRun> in_place_runs(const fs::path& dir, const std::string& instance,
                                      const std::string& drawn_instance) {
  const std::string tool_file = (dir / "instance.txt").string();
  const std::string shown = (dir / "shown.txt").string();
  const std::string drawn = (dir / "drawn.out").string();
  const std::string assignment = run_tool({.input = instance}).out;
  const std::string drawn_assignment = run_tool({.input = drawn_instance}).out;
  write_file(shown, drawn_instance);
  write_file(drawn, drawn_assignment);
  const std::string picture = run_tool({.args = {shown, drawn}, .program = draw_path()}).out;
  const std::vector<std::pair<std::string, std::string>> draw_files = {{shown, drawn_instance},
                                                                       {drawn, drawn_assignment}};
  return {
      {"tool",
       "",
       {tool_file, tool_file},
       {{tool_file, instance}},
       tool_file,
       instance,
       assignment},
      {"draw_over_assignment",
       draw_path(),
       {shown, drawn, drawn},
       draw_files,
       drawn,
       drawn_assignment,
       picture},
      {"draw_over_instance",
       draw_path(),
       {shown, drawn, shown},
       draw_files,
       shown,
       drawn_instance,
       picture},
  };
}

std::vector<InPlaceRun> in_place_runs(const fs::path& dir, const std::string& instance) {
  return in_place_runs(dir, instance, instance);
}

class Replacement : public ::testing::Test {
 protected:
  testing::ScratchDir scratch_;
  const fs::path dir_ = scratch_.path();
};

// ---------------------------------------------------------------------------------------------
// Writes that fail.

// A tmpfs of 64 KiB, mounted over a scratch directory for the test and unmounted after it.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const fs::path& where) : where_(where) {
    fs::create_directory(where_);
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

// Writes to `path` until the file system is full.
void fill_up(const fs::path& path) {
  std::ofstream filler(path, std::ios::binary);
  const std::string block(4096, 'x');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
}

TEST_F(Replacement, FullFileSystemLeavesTheInputAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const fs::path small = dir_ / "small";
  const SmallFileSystem file_system(small);
  if (!file_system.mounted()) GTEST_SKIP() << "this system allows no tmpfs mount here";

  // Small enough for the input files to fit, large enough for the new contents not to.
  for (const InPlaceRun& run : in_place_runs(small, one_bin_instance(500))) {
    run.write_files();
    fill_up(small / "filler");
    const std::set<std::string> known = file_names(small);
    const ToolRun outcome = run_tool(run.call());
    EXPECT_EQ(outcome.status, 2) << run.name;
    EXPECT_EQ(outcome.err, "") << run.name;
    EXPECT_EQ(read_file(run.file), run.before) << run.name;
    EXPECT_EQ(names_added(small, known), std::vector<std::string>()) << run.name;
    fs::remove(small / "filler");
  }

  // A separate output is emptied once the instance has been read, and stays empty; the page its
  // old contents free is too small for the assignment.
  const std::string instance = (small / "instance.txt").string();
  const std::string output = (small / "assignment.txt").string();
  write_file(instance, one_bin_instance(5000));
  write_file(output, "stale");
  fill_up(small / "filler");
  const std::set<std::string> known = file_names(small);
  const ToolRun separate = run_tool({.args = {instance, output}});
  EXPECT_EQ(separate.status, 2);
  EXPECT_EQ(read_file(output), "");
  EXPECT_EQ(names_added(small, known), std::vector<std::string>());
}

TEST_F(Replacement, FileSizeLimitLeavesTheInputAsItWas) {
  for (const InPlaceRun& run : in_place_runs(dir_, one_bin_instance(500))) {
    run.write_files();
    const std::set<std::string> known = file_names(dir_);
    ToolCall call = run.call();
    call.file_size_limit = 100;  // below every new content, which are 1,000 bytes and more
    const ToolRun outcome = run_tool(call);
    EXPECT_EQ(outcome.status, 2) << run.name;
    EXPECT_EQ(outcome.signal, 0) << run.name;
    EXPECT_EQ(outcome.err, "") << run.name;
    EXPECT_EQ(read_file(run.file), run.before) << run.name;
    EXPECT_EQ(names_added(dir_, known), std::vector<std::string>()) << run.name;
  }
}

// ---------------------------------------------------------------------------------------------
// Runs stopped while they write: the file is the old one or the whole new one, never a mix, and
// no temporary stays. Half the signals are aimed at the write itself (they go out once a file
// other than the inputs has appeared), half at any moment of the run.

TEST_F(Replacement, KilledWhileWritingLeavesOldOrNewContents) {
  std::mt19937 random(20270104);
  for (const InPlaceRun& run :
       in_place_runs(dir_, one_bin_instance(300000), one_bin_instance(20000))) {
    run.write_files();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run_tool(run.call()).status, 0) << run.name;
    const auto whole_run = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(read_file(run.file), run.after) << run.name;

    const std::set<std::string> known = file_names(dir_);
    int old_kept = 0;
    int new_written = 0;
    for (int trial = 0; trial < 16; ++trial) {
      run.write_files();
      ToolCall call = run.call();
      call.signal = SIGTERM;
      if (trial % 2 == 0) {
        call.signal_when = [&] { return !names_added(dir_, known).empty(); };
        call.signal_delay = std::chrono::microseconds(random() % 3000);
      } else {
        call.signal_delay = std::chrono::microseconds(random() % whole_run.count());
      }
      const ToolRun outcome = run_tool(call);
      ASSERT_FALSE(outcome.hung) << run.name;
      EXPECT_TRUE(outcome.signal == SIGTERM || outcome.status == 0) << run.name;
      const std::optional<std::string> now = read_file(run.file);
      EXPECT_TRUE(now == run.before || now == run.after) << run.name << ", trial " << trial;
      old_kept += now == run.before;
      new_written += now == run.after;
      EXPECT_EQ(names_added(dir_, known), std::vector<std::string>()) << run.name;
    }
    std::cout << run.name << ": " << old_kept << " old, " << new_written << " new\n";
  }
}

// ---------------------------------------------------------------------------------------------
// An input its user may only write: the run cannot read it, is rejected, and leaves it alone.

TEST_F(Replacement, WriteOnlyInputNamedAsOutputIsLeftAsItWas) {
  // Root reads any file, so the runs switch to an ordinary user where the test runs as root.
  const bool as_root = ::geteuid() == 0;
  const passwd* nobody = ::getpwnam("nobody");
  if (as_root && nobody == nullptr) GTEST_SKIP() << "no user nobody to switch to";
  const int user = as_root ? static_cast<int>(nobody->pw_uid) : -1;
  const int group = as_root ? static_cast<int>(nobody->pw_gid) : -1;
  if (as_root) fs::permissions(dir_, fs::perms::all);

  // First make sure that user can reach the directory at all.
  const std::string readable = (dir_ / "readable.txt").string();
  const std::string reached = (dir_ / "reached.out").string();
  write_file(readable, "1 5 1 5");
  ::chmod(readable.c_str(), 0644);
  const ToolRun reach = run_tool({.args = {readable, reached}, .user = user, .group = group});
  if (reach.status == 126) GTEST_SKIP() << "cannot switch to user nobody";
  if (reach.status != 0) GTEST_SKIP() << "user nobody cannot reach " << dir_;
  ASSERT_EQ(read_file(reached), "0 ");

  for (const InPlaceRun& run : in_place_runs(dir_, "2 10 5 4 7 6 3 2\n")) {
    run.write_files();
    for (const auto& file : run.files) {
      if (as_root) {
        ASSERT_EQ(::chown(file.first.c_str(), user, group), 0);
      }
      ::chmod(file.first.c_str(), 0644);
    }
    ::chmod(run.file.c_str(), 0200);
    const std::set<std::string> known = file_names(dir_);
    ToolCall call = run.call();
    call.user = user;
    call.group = group;
    const ToolRun outcome = run_tool(call);
    EXPECT_EQ(outcome.status, 1) << run.name;
    EXPECT_EQ(outcome.err, "") << run.name;
    EXPECT_EQ(read_file(run.file), run.before) << run.name;
    EXPECT_EQ(names_added(dir_, known), std::vector<std::string>()) << run.name;
  }
}

}  // namespace
}  // namespace binpack
