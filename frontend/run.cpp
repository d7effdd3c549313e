#include "frontend/run.h"

#include <fcntl.h>
#include <unistd.h>

#include "frontend/assignment_writer.h"
#include "frontend/output_file.h"
#include "reader/instance_reader.h"
#include "solver/search/order_by_size.h"
#include "solver/search/pack_items.h"

namespace binpack {

int run(int argc, const char* const* argv) {
  int input_fd = STDIN_FILENO;
  if (argc >= 2) input_fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);

  PackingState state;
  bool accepted = false;
  // The instance file is known by its name as well as by its descriptor, so that one that
  // cannot be read is still recognised when it is named as the output too.
  const FileIdentity input_by_name = argc >= 2 ? FileIdentity::of_path(argv[1]) : FileIdentity{};
  FileIdentity input_file;
  if (input_fd >= 0) {
    input_file = FileIdentity::of(input_fd);
    FdSource source(input_fd);
    accepted = read_instance(source, state);
    if (argc >= 2) ::close(input_fd);
  }

  // Only now, with the instance in memory, is the output file created and emptied, so that a path
  // that cannot be written fails before the search, and a rejected instance still leaves it behind,
  // empty. Where it is the instance file itself, it is replaced only once the assignment is
  // ready: a run that fails or is interrupted, however long its search, leaves the instance as it
  // was.
  Output output;
  if (argc >= 3) output = Output::open(argv[2], {input_file, input_by_name}, accepted);
  if (!accepted) return STATUS_REJECTED;
  if (!output.opened()) return STATUS_WRITE_FAILED;

  if (!order_by_size(state) || !pack_items(state)) return STATUS_REJECTED;  // out of memory

  const bool written =
      output.write([&state](ByteSink& sink) { return write_assignment(state, sink); });
  return written ? STATUS_OK : STATUS_WRITE_FAILED;
}

}  // namespace binpack
