// Running the real binpack (or binpack-draw) executable as a child process, the way a user
// would: arguments as an argv array (never a shell command), bytes on its standard input, its
// standard output and standard error captured, and its exit status, terminating signal and peak
// memory reported. A call can also set the child's limits and user, and signal it mid-run.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace binpack::testing {

enum class StdoutKind {
  pipe,         // captured into ToolRun::out
  closed,       // descriptor 1 is closed in the child
  dev_full,     // descriptor 1 is /dev/full: every write fails with ENOSPC
  broken_pipe,  // a pipe whose reader has gone before the child starts: every write fails
};

struct ToolCall {
  std::vector<std::string> args = {};  // arguments after the program name
  std::string input = {};              // written to the child's standard input
  // Standard input is non-blocking in the child, and the input is written only this long after
  // the start, so the child's first reads find no data yet.
  bool nonblocking_input = false;
  std::chrono::milliseconds input_delay{0};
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
  // The executable to run; empty for the tool itself (see draw_path for the picture helper).
  std::string program = {};
  // The largest file the child may write (RLIMIT_FSIZE), with SIGXFSZ ignored so that a write
  // past it fails with EFBIG as on a full disk; negative for no limit.
  long long file_size_limit = -1;
  // When not negative, the child gives up every privilege and runs as this user and group.
  int user = -1;
  int group = -1;
  // When not 0, this signal is sent to the child `signal_delay` after `signal_when` (polled
  // about every millisecond while the child runs; empty for at once) first returns true.
  int signal = 0;
  std::function<bool()> signal_when = {};
  std::chrono::microseconds signal_delay{0};
};

struct ToolRun {
  bool hung = false;
  int status = -1;  // the exit status, or -1 when the child was ended by a signal or hung
  int signal = 0;   // the signal that ended the child, or 0
  std::string out;
  std::string err;
  long peak_rss_kib = 0;  // the child's own peak resident set size
};

// The paths of the binpack and binpack-draw executables under test.
const char* tool_path();
const char* draw_path();

// Runs the tool as `call` says and waits for it (or for the hang limit).
ToolRun run_tool(const ToolCall& call);

}  // namespace binpack::testing
