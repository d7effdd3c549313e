#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace binpack::testing {

namespace {

constexpr auto HANG_LIMIT = std::chrono::seconds(10);

class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  }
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

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_tool(const ToolCall& call, char* const* argv, const Pipe& in,
                              const Pipe& out, const Pipe& err) {
  ::dup2(in.read_end(), STDIN_FILENO);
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
  }
  ::dup2(err.write_end(), STDERR_FILENO);
  if (!call.directory.empty() && ::chdir(call.directory.c_str()) != 0) ::_exit(126);
  ::execv(BINPACK_EXECUTABLE, argv);
  ::_exit(127);
}

int decode(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return HUNG;
}

}  // namespace

ToolRun run_tool(const ToolCall& call) {
  // A child that exits before taking all its input must not kill the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> arg_storage = {BINPACK_EXECUTABLE};
  arg_storage.insert(arg_storage.end(), call.args.begin(), call.args.end());
  std::vector<char*> argv;
  for (std::string& arg : arg_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  Pipe in, out, err;
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) become_tool(call, argv.data(), in, out, err);
  in.close_read();
  out.close_write();
  err.close_write();
  ::fcntl(in.write_end(), F_SETFL, O_NONBLOCK);

  ToolRun run;
  const auto deadline = std::chrono::steady_clock::now() + HANG_LIMIT;
  std::size_t written = 0;
  bool out_open = true;
  bool err_open = true;
  auto input_done = [&] {
    if (!call.keep_input_open) in.close_write();
  };
  if (call.input.empty()) input_done();

  bool hung = false;
  while (out_open || err_open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      hung = true;
      break;
    }
    const bool writing = in.write_end() >= 0 && written < call.input.size();
    pollfd fds[3] = {{out_open ? out.read_end() : -1, POLLIN, 0},
                     {err_open ? err.read_end() : -1, POLLIN, 0},
                     {writing ? in.write_end() : -1, POLLOUT, 0}};
    if (::poll(fds, 3, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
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
  while (!hung) {
    const pid_t done = ::waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) {
      run.status = decode(wait_status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      hung = true;
      break;
    }
    ::usleep(1000);
  }
  if (hung) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &wait_status, 0);
    run.status = HUNG;
  }
  return run;
}

}  // namespace binpack::testing
