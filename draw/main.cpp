// binpack-draw INSTANCE [ASSIGNMENT [SVG]]: the picture of a packing as SVG.
//
// Reads the instance from the file INSTANCE under the tool's rules and the assignment in the
// tool's output format from ASSIGNMENT (standard input when absent), and writes the picture to
// SVG (standard output when absent). Like the tool it prints nothing else and reports by its
// exit status alone: 0 when the picture was written; 1 when the instance or the assignment is
// rejected, a file cannot be opened or read, or memory runs out (a named SVG file is then
// created empty, unless it is one of the inputs, which is left as it was); 2 when the picture
// cannot be written.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "draw/assignment_text.h"
#include "draw/svg_picture.h"
#include "frontend/byte_sink.h"
#include "frontend/output_file.h"
#include "frontend/run.h"
#include "reader/byte_source.h"
#include "reader/instance_reader.h"
#include "solver/base/packing_state.h"

namespace {

using binpack::STATUS_OK;
using binpack::STATUS_REJECTED;
using binpack::STATUS_WRITE_FAILED;

// The whole content of a descriptor; false on a read error.
bool read_all(int fd, std::string& text) {
  binpack::FdSource source(fd);
  char block[1 << 16];
  for (;;) {
    const std::ptrdiff_t got = source.read_some(block, sizeof block);
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(block, static_cast<std::size_t>(got));
  }
}

// Reads both inputs; false if either is missing, unreadable or rejected.
bool read_inputs(int argc, const char* const* argv, binpack::PackingState& instance,
                 std::vector<std::int32_t>& bins) {
  // The instance and the assignment cannot share one stream, so the instance must be named.
  if (argc < 2) return false;
  const int instance_fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (instance_fd < 0) return false;
  binpack::FdSource source(instance_fd);
  const bool accepted = binpack::read_instance(source, instance);
  ::close(instance_fd);
  if (!accepted) return false;

  const int assignment_fd = argc >= 3 ? ::open(argv[2], O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
  if (assignment_fd < 0) return false;
  std::string text;
  const bool read = read_all(assignment_fd, text);
  if (argc >= 3) ::close(assignment_fd);
  return read && binpack::draw::read_assignment(text, instance.bin_room, instance.item_size, bins);
}

int draw(int argc, const char* const* argv) {
  binpack::PackingState instance;
  std::vector<std::int32_t> bins;
  std::string picture;
  bool accepted = false;
  try {
    accepted = read_inputs(argc, argv, instance, bins);
    if (accepted) picture = binpack::draw::svg_picture(instance.bin_room, instance.item_size, bins);
  } catch (const std::bad_alloc&) {
    accepted = false;
  }

  // As with the tool, the output file is created and emptied only once both inputs have been
  // read, so a rejected input leaves it empty and the same path can name an input and the output.
  // Where it is one of the input files, it is emptied only once the picture is ready: a rejected
  // run leaves that input as it was.
  binpack::OutputFile output{STDOUT_FILENO, false};
  if (argc >= 4) {
    output = binpack::open_output(argv[3], {binpack::FileIdentity::of_path(argv[1]),
                                            binpack::FileIdentity::of_path(argv[2])});
  }
  const int output_fd = output.fd;
  if (!accepted) {
    if (argc >= 4 && output_fd >= 0) ::close(output_fd);
    return STATUS_REJECTED;
  }
  if (output_fd < 0) return STATUS_WRITE_FAILED;
  if (!binpack::ready_to_write(output)) {
    ::close(output_fd);
    return STATUS_WRITE_FAILED;
  }
  binpack::FdSink sink(output_fd);
  bool written = sink.write_all(picture.data(), picture.size());
  if (argc >= 4) written = ::close(output_fd) == 0 && written;
  return written ? STATUS_OK : STATUS_WRITE_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
  return draw(argc, argv);
}
