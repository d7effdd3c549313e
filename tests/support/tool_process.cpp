#include "support/tool_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace binpack::testing {

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

class Pipe {
 public:
  Pipe() { check(::pipe2(fds_, O_CLOEXEC) == 0, "pipe2"); }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void close_read() { close_fd(fds_[0]); }
  void close_write() { close_fd(fds_[1]); }

 private:
  static void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

std::string_view name_of(std::string_view variable) {
  return variable.substr(0, variable.find('='));
}

// Our environment with the call's entries put over it, and the sanitizer's leak check turned off
// if the call asks for that.
std::vector<std::string> child_environment(const ToolCall& call) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable)
    variables.emplace_back(*variable);
  for (const std::string& entry : call.environment) {
    std::erase_if(variables, [&](const std::string& v) { return name_of(v) == name_of(entry); });
    variables.push_back(entry);
  }
  if (!call.leak_check) {
    auto asan = std::find_if(variables.begin(), variables.end(),
                             [](const std::string& v) { return name_of(v) == "ASAN_OPTIONS"; });
    if (asan == variables.end()) {
      variables.push_back("ASAN_OPTIONS=detect_leaks=0");
    } else {
      *asan += asan->size() == std::string_view("ASAN_OPTIONS=").size() ? "detect_leaks=0"
                                                                        : ":detect_leaks=0";
    }
  }
  return variables;
}

std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, between fork and exec: only async-signal-safe calls. Everything it needs was
// prepared before the fork.
[[noreturn]] void become_tool(const ToolCall& call, char* const* argv, char* const* envp,
                              const Pipe& in, const Pipe& out, const Pipe& err) {
  // The parent ignores SIGPIPE, and an ignored signal stays ignored across exec: give the tool
  // the default a shell would.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &default_action, nullptr);
  ::dup2(in.read_end(), STDIN_FILENO);
  if (call.nonblocking_input) ::fcntl(STDIN_FILENO, F_SETFL, O_NONBLOCK);
  switch (call.stdout_kind) {
    case StdoutKind::pipe:
      ::dup2(out.write_end(), STDOUT_FILENO);
      break;
    case StdoutKind::closed:
      ::close(STDOUT_FILENO);
      break;
    case StdoutKind::dev_full: {
      const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      if (full < 0) ::_exit(126);
      ::dup2(full, STDOUT_FILENO);
      break;
    }
    case StdoutKind::broken_pipe: {
      int fds[2];
      if (::pipe(fds) != 0) ::_exit(126);
      ::close(fds[0]);
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[1]);
      break;
    }
  }
  ::dup2(err.write_end(), STDERR_FILENO);
  if (call.file_size_limit >= 0) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    const rlimit limit = {static_cast<rlim_t>(call.file_size_limit),
                          static_cast<rlim_t>(call.file_size_limit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  if (call.group >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(call.group) != 0)) ::_exit(126);
  if (call.user >= 0 && ::setuid(call.user) != 0) ::_exit(126);
  if (!call.directory.empty() && ::chdir(call.directory.c_str()) != 0) ::_exit(126);
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

}  // namespace

const char* tool_path() {
  return BINPACK_EXECUTABLE;
}

const char* draw_path() {
  return BINPACK_DRAW_EXECUTABLE;
}

ToolRun run_tool(const ToolCall& call) {
  // A child that exits before taking all its input must not kill the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> words = {call.program.empty() ? tool_path() : call.program};
  words.insert(words.end(), call.args.begin(), call.args.end());
  std::vector<char*> argv = pointers_to(words);
  std::vector<std::string> variables = child_environment(call);
  std::vector<char*> envp = pointers_to(variables);

  Pipe in, out, err;
  const pid_t pid = ::fork();
  check(pid >= 0, "fork");
  if (pid == 0) become_tool(call, argv.data(), envp.data(), in, out, err);
  in.close_read();
  out.close_write();
  err.close_write();
  ::fcntl(in.write_end(), F_SETFL, O_NONBLOCK);

  ToolRun run;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto deadline = start + call.hang_limit;
  const auto input_from = start + call.input_delay;
  // The moment the signal is due, once its condition has held; max() until then.
  auto signal_at = Clock::time_point::max();
  bool signal_sent = call.signal == 0;
  auto time_left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now());
  };
  std::size_t written = 0;
  bool out_open = true;
  bool err_open = true;
  auto input_done = [&] {
    if (!call.keep_input_open) in.close_write();
  };
  if (call.input.empty() && call.input_delay.count() == 0) input_done();

  while ((out_open || err_open) && !run.hung) {
    const auto left = time_left();
    if (left.count() <= 0) {
      run.hung = true;
      break;
    }
    const auto now = Clock::now();
    if (!signal_sent && signal_at == Clock::time_point::max() &&
        (!call.signal_when || call.signal_when())) {
      signal_at = now + call.signal_delay;
    }
    if (!signal_sent && now >= signal_at) {
      ::kill(pid, call.signal);
      signal_sent = true;
    }
    if (now >= input_from && call.input.empty()) input_done();
    const bool writing = now >= input_from && in.write_end() >= 0 && written < call.input.size();
    // Waiting for the input's time or the signal's, poll wakes up every millisecond.
    const bool waiting = (!signal_sent) || (now < input_from && in.write_end() >= 0);
    const int timeout = waiting ? 1 : static_cast<int>(left.count());
    pollfd fds[3] = {{out_open ? out.read_end() : -1, POLLIN, 0},
                     {err_open ? err.read_end() : -1, POLLIN, 0},
                     {writing ? in.write_end() : -1, POLLOUT, 0}};
    if (::poll(fds, 3, timeout) < 0) {
      check(errno == EINTR, "poll");
      continue;
    }
    if (fds[2].revents != 0) {
      const ssize_t done =
          ::write(in.write_end(), call.input.data() + written, call.input.size() - written);
      if (done > 0) written += static_cast<std::size_t>(done);
      if (done < 0 && errno == EPIPE) {
        in.close_write();  // the child stopped reading: the rest is not for it
      } else if (written == call.input.size()) {
        input_done();
      }
    }
    struct Stream {
      pollfd& poll;
      bool& open;
      std::string& text;
    };
    for (Stream stream : {Stream{fds[0], out_open, run.out}, Stream{fds[1], err_open, run.err}}) {
      if (stream.poll.revents == 0) continue;
      char buffer[1 << 16];
      const ssize_t got = ::read(stream.poll.fd, buffer, sizeof buffer);
      if (got > 0) {
        stream.text.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        stream.open = false;
      }
    }
  }

  // Both output pipes are closed, which a well-behaved child does only by exiting.
  int wait_status = 0;
  struct rusage usage {};
  while (!run.hung) {
    const pid_t done = ::wait4(pid, &wait_status, WNOHANG, &usage);
    check(done >= 0 || errno == EINTR, "wait4");
    if (done == pid) break;
    if (time_left().count() <= 0) {
      run.hung = true;
      break;
    }
    ::usleep(1000);
  }
  if (run.hung) {
    ::kill(pid, SIGKILL);
    while (::wait4(pid, &wait_status, 0, &usage) < 0) check(errno == EINTR, "wait4");
    return run;
  }
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
  run.peak_rss_kib = usage.ru_maxrss;  // kibibytes on Linux
  return run;
}

}  // namespace binpack::testing
