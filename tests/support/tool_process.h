// Running the real binpack executable as a child process, the way a user would: arguments as an
// argv array (never a shell command), bytes on its standard input, its standard output and
// standard error captured, and its exit status, terminating signal and peak memory reported.
#pragma once

#include <chrono>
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
  // NAME=value entries added to (or replacing those of) the environment the child inherits.
  std::vector<std::string> environment = {};
  // In a sanitizer build the leak check at exit costs several times a small run; false turns it
  // off for this run.
  bool leak_check = true;
  // A child still running after this long is taken to hang: it is killed and reported as hung.
  // The limit only catches waits that would never end; it is not a measure of speed.
  std::chrono::milliseconds hang_limit = std::chrono::seconds(10);
};

struct ToolRun {
  bool hung = false;
  int status = -1;  // the exit status, or -1 when the child was ended by a signal or hung
  int signal = 0;   // the signal that ended the child, or 0
  std::string out;
  std::string err;
  long peak_rss_kib = 0;  // the child's own peak resident set size
};

// The path of the binpack executable under test.
const char* tool_path();

// Runs the tool as `call` says and waits for it (or for the hang limit).
ToolRun run_tool(const ToolCall& call);

}  // namespace binpack::testing
