#include "frontend/run.h"

#include <fcntl.h>
#include <unistd.h>

#include "frontend/assignment_writer.h"
#include "frontend/output_file.h"
#include "reader/instance_reader.h"
#include "solver/search/order_by_size.h"
#include "solver/search/pack_items.h"

namespace binpack {

namespace {

// Closes a descriptor the run opened itself; reports whether the close succeeded, since a
// delayed write error can surface only there.
bool close_owned(int fd) {
  return ::close(fd) == 0;
}

}  // namespace

int run(int argc, const char* const* argv) {
  int input_fd = STDIN_FILENO;
  if (argc >= 2) input_fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);

  PackingState state;
  bool accepted = false;
  FileIdentity input_file;
  if (input_fd >= 0) {
    input_file = FileIdentity::of(input_fd);
    FdSource source(input_fd);
    accepted = read_instance(source, state);
    if (argc >= 2) ::close(input_fd);
  }

  // Only now, with the instance in memory, is the output file created and emptied, so that a path
  // that cannot be written fails before the search, and a rejected instance still leaves it behind,
  // empty. Where it is the instance file itself, its contents are replaced only once the
  // assignment is ready: a run that fails or is interrupted, however long its search, leaves the
  // instance as it was.
  OutputFile output{STDOUT_FILENO, false};
  if (argc >= 3) output = open_output(argv[2], {input_file});
  const int output_fd = output.fd;
  if (!accepted) {
    if (argc >= 3 && output_fd >= 0) ::close(output_fd);
    return STATUS_REJECTED;
  }
  if (output_fd < 0) return STATUS_WRITE_FAILED;

  if (!order_by_size(state) || !pack_items(state)) {  // out of memory
    if (argc >= 3) ::close(output_fd);
    return STATUS_REJECTED;
  }

  if (!ready_to_write(output)) {
    ::close(output_fd);
    return STATUS_WRITE_FAILED;
  }
  FdSink sink(output_fd);
  bool written = write_assignment(state, sink);
  if (argc >= 3) written = close_owned(output_fd) && written;
  return written ? STATUS_OK : STATUS_WRITE_FAILED;
}

}  // namespace binpack
