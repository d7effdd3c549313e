#include "frontend/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace binpack {

namespace {

FileIdentity identity_of(int status, const struct stat& info) {
  if (status != 0 || !S_ISREG(info.st_mode)) return {};
  return {true, info.st_dev, info.st_ino};
}

}  // namespace

FileIdentity FileIdentity::of(int fd) {
  struct stat info {};
  return fd < 0 ? FileIdentity{} : identity_of(::fstat(fd, &info), info);
}

FileIdentity FileIdentity::of_path(const char* path) {
  struct stat info {};
  return identity_of(::stat(path, &info), info);
}

Output::~Output() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

Output::Output(Output&& other) noexcept
    : opened_(other.opened_),
      fd_(std::exchange(other.fd_, -1)),
      owned_(std::exchange(other.owned_, false)),
      name_(std::move(other.name_)),
      is_input_(other.is_input_) {}

Output& Output::operator=(Output&& other) noexcept {
  if (this != &other) {
    if (owned_ && fd_ >= 0) ::close(fd_);
    opened_ = other.opened_;
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
    name_ = std::move(other.name_);
    is_input_ = other.is_input_;
  }
  return *this;
}

Output Output::open(const char* path, std::initializer_list<FileIdentity> inputs, bool will_write) {
  Output output;
  output.owned_ = true;
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (will_write ? 0 : O_NONBLOCK);
  output.fd_ = ::open(path, flags, 0666);
  output.opened_ = output.fd_ >= 0;
  const FileIdentity file = FileIdentity::of(output.fd_);
  if (!file.regular) return output;  // written in place, with nothing to empty

  for (const FileIdentity& input : inputs) {
    output.is_input_ = output.is_input_ || file.same_as(input);
  }
  // The file is replaced under the name its links lead to, provided that name still leads to
  // the file just opened: a name from a link into /proc may not.
  std::string name = final_name(path);
  if (!name.empty() && FileIdentity::of_path(name.c_str()).same_as(file)) {
    output.name_ = std::move(name);
  }
  if (output.is_input_) return output;

  // A separate output is emptied now, so that a run that is rejected, fails or is stopped
  // leaves it empty. Where its directory takes no temporary file, it is emptied in place, and
  // later written in place; where the replacement failed otherwise, it is emptied in place too.
  if (!output.name_.empty()) {
    const Replacement emptied = replace_file(output.name_, ContentWriter());
    if (emptied == Replacement::done) {
      ::close(std::exchange(output.fd_, -1));
      return output;
    }
    if (emptied == Replacement::refused) output.name_.clear();
  }
  output.opened_ = ::ftruncate(output.fd_, 0) == 0;
  return output;
}

bool Output::write(const ContentWriter& write) {
  if (!opened_) return false;
  if (!name_.empty()) {
    const Replacement replaced = replace_file(name_, write);
    if (replaced != Replacement::refused) return replaced == Replacement::done;
    // The directory refused the temporary: an input is left as it was; a separate output,
    // already empty, is written in place.
    if (is_input_) return false;
    owned_ = true;
    fd_ = ::open(name_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) return false;
  } else if (is_input_) {
    return false;  // an input that cannot be replaced under its name is never overwritten
  }
  FdSink sink(fd_);
  bool written = write(sink);
  if (owned_) written = ::close(std::exchange(fd_, -1)) == 0 && written;
  return written;
}

void report_write_failures_by_status() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace binpack
