#include "stress/tool_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace binpack::testing {

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Writes all of `input`; a tool that stops reading early (text after the last size is never
// read) may close the pipe first, which is not an error here.
void feed(int fd, std::string_view input) {
  while (!input.empty()) {
    const ssize_t done = ::write(fd, input.data(), input.size());
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return;
    input.remove_prefix(static_cast<std::size_t>(done));
  }
}

// The environment of the tool: ours, with the leak check turned off if asked.
std::vector<std::string> tool_environment(bool check_leaks) {
  std::vector<std::string> variables;
  std::string asan_options;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text(*variable);
    if (text.starts_with("ASAN_OPTIONS=")) {
      asan_options = text.substr(text.find('=') + 1);
    } else {
      variables.emplace_back(text);
    }
  }
  if (!check_leaks) asan_options += asan_options.empty() ? "detect_leaks=0" : ":detect_leaks=0";
  if (!asan_options.empty()) variables.push_back("ASAN_OPTIONS=" + asan_options);
  return variables;
}

std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "binpack-XXXXXX").string();
  check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  dir_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  check(static_cast<bool>(out), "writing a scratch file");
}

ToolOutcome run_tool(const ScratchDir& scratch, const std::vector<std::string>& args,
                     std::string_view input, bool check_leaks) {
  // Our end of the pipe must not kill us when the tool has stopped reading.
  ::signal(SIGPIPE, SIG_IGN);
  int pipe_fds[2];
  check(::pipe2(pipe_fds, O_CLOEXEC) == 0, "pipe2");
  const std::string out_path = scratch.path("tool.stdout").string();
  const std::string err_path = scratch.path("tool.stderr").string();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The tool gets SIGPIPE back at its default, as from a shell.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> words{BINPACK_EXECUTABLE};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = pointers_to(words);
  std::vector<std::string> variables = tool_environment(check_leaks);
  std::vector<char*> envp = pointers_to(variables);

  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipe_fds[0]);
  if (spawned != 0) {
    ::close(pipe_fds[1]);
    errno = spawned;
    check(false, "posix_spawn");
  }
  feed(pipe_fds[1], input);
  ::close(pipe_fds[1]);

  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0) check(errno == EINTR, "wait4");

  ToolOutcome outcome;
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.out = read_file(out_path);
  outcome.err = read_file(err_path);
  outcome.peak_rss_kib = usage.ru_maxrss;  // kibibytes on Linux
  return outcome;
}

}  // namespace binpack::testing
