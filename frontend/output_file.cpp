#include "frontend/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace binpack {

FileIdentity FileIdentity::of(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return {true, info.st_dev, info.st_ino};
}

FileIdentity FileIdentity::of_path(const char* path) {
  struct stat info {};
  if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return {true, info.st_dev, info.st_ino};
}

bool empty_output(int fd) {
  return !FileIdentity::of(fd).regular || ::ftruncate(fd, 0) == 0;
}

}  // namespace binpack
