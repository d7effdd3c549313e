// run_measured: runs one program and reports what it cost.
//
//   run_measured CPU_SECONDS OUTPUT PROGRAM [ARGS...]
//
// Runs PROGRAM with standard input on /dev/null, standard output into the file OUTPUT and at most
// CPU_SECONDS of CPU time, then prints one line:
//   <exit status or -signal> <wall seconds> <CPU seconds> <peak resident KiB>
//
// The benchmark scripts launch programs through this small process rather than directly: a
// child's peak resident size counts whatever the process that forked it had mapped at the fork,
// and a Python interpreter alone would put a floor of ten-odd MiB under every measurement.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: run_measured CPU_SECONDS OUTPUT PROGRAM [ARGS...]\n");
    return 2;
  }
  const rlim_t cpu = static_cast<rlim_t>(std::strtoul(argv[1], nullptr, 10));
  const double start = now();
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    const rlimit limit{cpu, cpu + 1};
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (setrlimit(RLIMIT_CPU, &limit) != 0 || in < 0 || out < 0 || dup2(in, 0) < 0 ||
        dup2(out, 1) < 0) {
      _exit(127);
    }
    close(in);
    close(out);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  const double wall = now() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  std::printf("%d %.6f %.6f %ld\n", code, wall, seconds(usage.ru_utime) + seconds(usage.ru_stime),
              usage.ru_maxrss);
  return 0;
}
