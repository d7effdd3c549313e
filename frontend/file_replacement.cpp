#include "frontend/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace binpack {

namespace {

// As many links as the kernel follows in one path before it reports a loop.
constexpr int MAX_LINKS = 40;
// The temporary's name repeats at most this much of the file's own name, so that the
// temporary's name stays within the limit for one name.
constexpr std::size_t MAX_NAME_PART = 200;

// The directory part of `name` with its final slash ("dir/" for "dir/file"), or "" for a name
// in the working directory.
std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Holds back every signal that ends a process by default and can be held back, from
// construction to destruction; signals raised by a fault of the program itself stay deliverable.
// Holding them back, rather than removing the temporary from a handler, needs no process-wide
// record of its name and no race with the rename; the price is that a stop waits for the write
// and the sync of one file, whose contents are ready in memory.
class TerminatingSignalsHeld {
 public:
  TerminatingSignalsHeld() {
    sigset_t held;
    ::sigfillset(&held);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
      ::sigdelset(&held, fault);
    }
    ::sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~TerminatingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  TerminatingSignalsHeld(const TerminatingSignalsHeld&) = delete;
  TerminatingSignalsHeld& operator=(const TerminatingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// The mode a file created now would get: what the umask leaves of rw-rw-rw-.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Gives the temporary on `fd` the mode, and where it can the owner and group, of the file it
// replaces (a new file's mode if there is none yet). The owner goes first: changing it clears
// the set-user-ID bit.
bool take_attributes(int fd, const std::string& name) {
  struct stat old {};
  if (::stat(name.c_str(), &old) != 0) return errno == ENOENT && ::fchmod(fd, new_file_mode()) == 0;
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    // Only root may give a file away; anyone may give it a group of their own. What cannot be
    // kept is left as this process creates it.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      errno = 0;
    }
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace

std::string final_name(const char* path) {
  std::string name = path;
  std::vector<char> target(PATH_MAX);
  for (int links = 0; links <= MAX_LINKS; ++links) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return name;
    const ssize_t length = ::readlink(name.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return {};
    const std::string link(target.data(), static_cast<std::size_t>(length));
    name = link.front() == '/' ? link : directory_of(name) + link;
  }
  return {};
}

Replacement replace_file(const std::string& name, const ContentWriter& write) {
  const std::string directory = directory_of(name);
  std::string temporary =
      directory + "." + name.substr(directory.size(), MAX_NAME_PART) + ".XXXXXX";

  const TerminatingSignalsHeld held;
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Replacement::refused;
  FdSink sink(fd);
  // An empty file has nothing to flush: after a crash its name leads to it or to the old file.
  bool written = take_attributes(fd, name) && (!write || (write(sink) && ::fsync(fd) == 0));
  written = ::close(fd) == 0 && written;
  if (!written) {
    ::unlink(temporary.c_str());
    return Replacement::failed;
  }
  if (::rename(temporary.c_str(), name.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return Replacement::refused;
  }
  return Replacement::done;
}

}  // namespace binpack
