// The output file of a run, and whether it is one of the run's input files: a run that is given
// the same path for an input and its output must not empty that file before it has something to
// put in its place.
#pragma once

#include <sys/types.h>

#include <initializer_list>

namespace binpack {

// Which regular file a descriptor or a path refers to, if it is one.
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

// A named output file, opened once the inputs have been read.
struct OutputFile {
  int fd = -1;            // -1 when it could not be opened or emptied
  bool is_input = false;  // it is one of the inputs, so it is emptied only by ready_to_write()
};

// Opens `path` for writing, creating it, and empties it at once, as O_TRUNC would, unless it is
// one of `inputs`: an output that is an input keeps its contents until the output is ready.
OutputFile open_output(const char* path, std::initializer_list<FileIdentity> inputs);

// Empties an output that is one of the inputs, just before the output is written. False when that
// fails; the descriptor stays open either way.
bool ready_to_write(const OutputFile& output);

}  // namespace binpack
