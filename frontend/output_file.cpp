#include "frontend/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace binpack {

namespace {

FileIdentity identity_of(int status, const struct stat& info) {
  if (status != 0 || !S_ISREG(info.st_mode)) return {};
  return {true, info.st_dev, info.st_ino};
}

// Empties the file open on `fd`: only a regular file has contents to lose, and O_TRUNC leaves
// anything else alone too.
bool empty_file(int fd) {
  return !FileIdentity::of(fd).regular || ::ftruncate(fd, 0) == 0;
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

OutputFile open_output(const char* path, std::initializer_list<FileIdentity> inputs) {
  OutputFile output{::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666), false};
  if (output.fd < 0) return output;
  const FileIdentity file = FileIdentity::of(output.fd);
  for (const FileIdentity& input : inputs) output.is_input = output.is_input || file.same_as(input);
  if (!output.is_input && !empty_file(output.fd)) {
    ::close(output.fd);
    output.fd = -1;
  }
  return output;
}

bool ready_to_write(const OutputFile& output) {
  return !output.is_input || empty_file(output.fd);
}

}  // namespace binpack
