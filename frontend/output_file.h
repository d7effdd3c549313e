// The output file of a run, and whether it is one of the run's input files: a run that is given
// the same path for an input and its output must not empty that file before it has something to
// put in its place.
#pragma once

#include <sys/types.h>

namespace binpack {

// Which regular file a descriptor refers to, if it is one.
struct FileIdentity {
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;

  // The identity of the file open on `fd`; not regular when fd < 0 or it is anything else.
  static FileIdentity of(int fd);
  // The identity of the file a path names, following symbolic links.
  static FileIdentity of_path(const char* path);
  bool same_as(const FileIdentity& other) const {
    return regular && other.regular && device == other.device && inode == other.inode;
  }
};

// Empties the file open on `fd`, as opening it with O_TRUNC would: only a regular file has
// contents to lose, so anything else is left alone. False when the truncation fails.
bool empty_output(int fd);

}  // namespace binpack
