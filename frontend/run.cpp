#include "frontend/run.h"

#include <fcntl.h>
#include <unistd.h>

#include "frontend/assignment_writer.h"
#include "frontend/instance_reader.h"
#include "solver/order_by_size.h"
#include "solver/pack_items.h"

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
  if (input_fd >= 0) {
    FdSource source(input_fd);
    accepted = read_instance(source, state);
    if (argc >= 2) ::close(input_fd);
  }

  // Only now, with the instance in memory, is the output file created or truncated. A rejected
  // instance still leaves it behind, empty.
  int output_fd = STDOUT_FILENO;
  if (argc >= 3) output_fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (!accepted) {
    if (argc >= 3 && output_fd >= 0) ::close(output_fd);
    return STATUS_REJECTED;
  }
  if (output_fd < 0) return STATUS_WRITE_FAILED;

  if (!order_by_size(state) || !pack_items(state)) return STATUS_REJECTED;  // out of memory

  FdSink sink(output_fd);
  bool written = write_assignment(state, sink);
  if (argc >= 3) written = close_owned(output_fd) && written;
  return written ? STATUS_OK : STATUS_WRITE_FAILED;
}

}  // namespace binpack
