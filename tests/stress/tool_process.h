// Running the real executable as a child process, the way a user would.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace binpack::testing {

struct ToolOutcome {
  int exit_status = -1;   // -1 when the process was ended by a signal
  int signal = 0;         // the signal that ended it, or 0
  std::string out;        // everything written to standard output
  std::string err;        // everything written to standard error
  long peak_rss_kib = 0;  // the child's own peak resident set size
};

// A private directory, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::filesystem::path path(std::string_view name) const { return dir_ / name; }

 private:
  std::filesystem::path dir_;
};

// Runs the tool with `args` after the program name, `input` on a pipe as standard input and
// standard output and error captured in files of `scratch`. Waits for it to end. In a sanitizer
// build, `check_leaks` false spares the leak check at exit, which costs more than a small run.
ToolOutcome run_tool(const ScratchDir& scratch, const std::vector<std::string>& args,
                     std::string_view input, bool check_leaks = true);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view text);

}  // namespace binpack::testing
