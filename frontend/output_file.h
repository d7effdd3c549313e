// The output of a run: standard output, or a named file opened once the inputs have been read.
// A regular file is never overwritten: it is replaced as a whole (see file_replacement.h), so a
// run that fails or is stopped cannot leave it half written, concurrent runs on one path leave
// the whole output of one of them, and an output that is one of the run's inputs keeps its
// contents until the new ones are complete. Anything else (a terminal, a pipe, a FIFO,
// /dev/null) is written in place.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>

#include "frontend/file_replacement.h"

namespace binpack {

// Which regular file a descriptor or a path refers to, if it is one.
struct FileIdentity {
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;

  // The identity of the file open on `fd`; not regular when fd < 0 or it is anything else.
  static FileIdentity of(int fd);
  // The identity of the file a path names, following symbolic links. It needs no right to read
  // the file, so it names an input that could not be opened as well.
  static FileIdentity of_path(const char* path);
  bool same_as(const FileIdentity& other) const {
    return regular && other.regular && device == other.device && inode == other.inode;
  }
};

class Output {
 public:
  // Standard output, written in place.
  Output() = default;
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  Output(Output&& other) noexcept;
  Output& operator=(Output&& other) noexcept;

  // Opens `path` for writing, creating it, once every input has been read; `inputs` are the
  // identities of the files read (by descriptor and by path). A regular file that is not one of
  // them is emptied at once, by replacement. With `will_write` false (the input was rejected)
  // nothing but that emptying follows, and a FIFO without a reader is not waited for; otherwise
  // opening a FIFO waits for its reader.
  static Output open(const char* path, std::initializer_list<FileIdentity> inputs, bool will_write);

  // False when the file could not be opened or emptied.
  bool opened() const { return opened_; }

  // Writes the whole output, replacing a regular file or writing anything else in place, and
  // closes the file. False when it did not all reach its destination; a regular file then holds
  // what it held before (empty, unless it is one of the inputs).
  bool write(const ContentWriter& write);

 private:
  bool opened_ = true;
  int fd_ = 1;          // written in place when name_ is empty; -1 when there is none
  bool owned_ = false;  // fd_ was opened here and is closed here
  std::string name_;    // the regular file to replace, its symbolic links followed
  bool is_input_ = false;
};

// Turns the signals a failed write raises (SIGPIPE for a reader that went away, SIGXFSZ for the
// file size limit) into the write errors they accompany, so such a run ends with the status of a
// failed write instead of being killed. For the start of main.
void report_write_failures_by_status();

}  // namespace binpack
