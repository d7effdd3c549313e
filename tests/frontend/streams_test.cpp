// Both programs at the ends of their streams, through the real executables: a reader that has
// gone away, a FIFO with or without a reader, a non-blocking standard input whose data comes
// late, and (for the picture helper) an assignment that never ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/tool_process.h"

namespace binpack {
namespace {

namespace fs = std::filesystem;
using testing::draw_path;
using testing::run_tool;
using testing::StdoutKind;
using testing::ToolCall;
using testing::ToolRun;
using testing::write_file;

constexpr const char* INSTANCE = "2 10 5 4 7 6 3 2\n";
constexpr const char* ASSIGNMENT = "0 -1 1 0 ";

class Streams : public ::testing::Test {
 protected:
  Streams() {
    write_file(instance_, INSTANCE);
    write_file(rejected_, "1 5 1 -5");
    write_file(assignment_, ASSIGNMENT);
  }

  // The tool and the picture helper, each given `input` (the worked example's instance or its
  // assignment) on standard input and writing to `output` when it is not empty.
  std::vector<ToolCall> both_programs(const std::string& output = "") const {
    ToolCall tool{.input = INSTANCE};
    ToolCall draw{.args = {instance_}, .input = ASSIGNMENT, .program = draw_path()};
    if (!output.empty()) {
      tool.args = {instance_, output};
      draw.args = {instance_, assignment_, output};
    }
    return {tool, draw};
  }

  testing::ScratchDir scratch_;
  const std::string instance_ = scratch_.path("instance.txt").string();
  const std::string rejected_ = scratch_.path("rejected.txt").string();
  const std::string assignment_ = scratch_.path("assignment.out").string();
};

const char* name_of(const ToolCall& call) {
  return call.program.empty() ? "binpack" : "binpack-draw";
}

// A reader that went away is a failed write, status 2, not death by SIGPIPE.
TEST_F(Streams, BrokenPipeGivesStatusTwo) {
  for (ToolCall call : both_programs()) {
    call.stdout_kind = StdoutKind::broken_pipe;
    const ToolRun run = run_tool(call);
    EXPECT_EQ(run.signal, 0) << name_of(call);
    EXPECT_EQ(run.status, 2) << name_of(call);
    EXPECT_EQ(run.err, "") << name_of(call);
  }
}

TEST_F(Streams, FifoOutput) {
  const std::string fifo = scratch_.path("fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // A rejected input has nothing to write, so it does not wait for a reader that never comes.
  for (ToolCall call : both_programs(fifo)) {
    call.args[0] = rejected_;
    call.hang_limit = std::chrono::seconds(5);
    const ToolRun run = run_tool(call);
    ASSERT_FALSE(run.hung) << name_of(call) << " waits for the FIFO's reader";
    EXPECT_EQ(run.status, 1) << name_of(call);
  }

  // A valid run waits for its reader, then writes, in place.
  for (const ToolCall& call : both_programs(fifo)) {
    std::string received;
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      char buffer[4096];
      for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(got));
      }
      ::close(fd);
    });
    const ToolRun run = run_tool(call);
    reader.join();
    EXPECT_EQ(run.status, 0) << name_of(call);
    if (call.program.empty()) {
      EXPECT_EQ(received, ASSIGNMENT);
    } else {
      EXPECT_NE(received.find("</svg>"), std::string::npos);
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
}

// Data that has not arrived yet on a non-blocking standard input is waited for.
TEST_F(Streams, NonBlockingInputWaitsForData) {
  for (ToolCall call : both_programs()) {
    call.nonblocking_input = true;
    call.input_delay = std::chrono::milliseconds(200);
    const ToolRun run = run_tool(call);
    EXPECT_EQ(run.status, 0) << name_of(call);
    EXPECT_EQ(run.err, "") << name_of(call);
    EXPECT_FALSE(run.out.empty()) << name_of(call);
    if (call.program.empty()) {
      EXPECT_EQ(run.out, ASSIGNMENT);
    }
  }
}

// The picture helper keeps no more of the assignment text than the instance needs: text that can
// no longer be a valid assignment is rejected without waiting for its end, and a long valid one
// costs no memory for its length.
TEST_F(Streams, EndlessAssignmentIsRejectedWithBoundedMemory) {
  const ToolRun zeros = run_tool({.args = {instance_, "/dev/zero"},
                                  .hang_limit = std::chrono::seconds(5),
                                  .program = draw_path()});
  ASSERT_FALSE(zeros.hung) << "/dev/zero read to its end";
  EXPECT_EQ(zeros.status, 1);

  std::string numbers;
  for (int i = 0; i < 1000000; ++i) numbers += "0 ";
  const ToolRun endless = run_tool({.args = {instance_},
                                    .input = numbers,
                                    .keep_input_open = true,
                                    .hang_limit = std::chrono::seconds(5),
                                    .program = draw_path()});
  ASSERT_FALSE(endless.hung) << "a number too many was not rejected at once";
  EXPECT_EQ(endless.status, 1);

  // The long text goes through a file, written in pieces: a forked child counts the parent's
  // pages in its peak memory until it execs, so a text held here would be counted there.
  const std::string spaced_file = scratch_.path("spaced.out").string();
  {
    std::ofstream spaced(spaced_file, std::ios::binary);
    spaced << ASSIGNMENT;
    const std::string blanks(1 << 20, ' ');
    for (int mib = 0; mib < 64; ++mib) spaced << blanks;
  }
  const ToolRun plain = run_tool({.args = {instance_, assignment_}, .program = draw_path()});
  const ToolRun spaced = run_tool({.args = {instance_, spaced_file}, .program = draw_path()});
  EXPECT_EQ(spaced.status, 0);
  EXPECT_EQ(spaced.out, plain.out);
  EXPECT_LT(spaced.peak_rss_kib, plain.peak_rss_kib + 16 * 1024)
      << "64 MiB of white space held in memory";
}

}  // namespace
}  // namespace binpack
