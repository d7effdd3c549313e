// Running the real binpack executable as a child process: feed its standard input, collect its
// standard output and standard error, and wait for its exit status.
#pragma once

#include <string>
#include <vector>

namespace binpack::testing {

enum class StdoutKind {
  pipe,      // captured into ToolRun::out
  closed,    // descriptor 1 is closed in the child
  dev_full,  // descriptor 1 is /dev/full: every write fails with ENOSPC
};

struct ToolCall {
  std::vector<std::string> args = {};  // arguments after the program name
  std::string input = {};              // written to the child's standard input
  // The write end of standard input stays open until the child has exited, like a producer that
  // never finishes: the child must decide from what it has been given.
  bool keep_input_open = false;
  StdoutKind stdout_kind = StdoutKind::pipe;
  std::string directory = {};  // working directory of the child; empty keeps the current one
};

// Exit status of a child that had not exited when the hang detector gave up on it.
inline constexpr int HUNG = -1;

struct ToolRun {
  int status = HUNG;  // exit status, 128 + signal number if killed by a signal, or HUNG
  std::string out;
  std::string err;
};

// Runs BINPACK_EXECUTABLE. A child still running after ten seconds is taken to hang: it is
// killed and reported as HUNG. That limit only catches waits that would never end; it is not a
// measure of speed.
ToolRun run_tool(const ToolCall& call);

}  // namespace binpack::testing
