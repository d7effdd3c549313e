// binpack-draw INSTANCE [ASSIGNMENT [SVG]]: the picture of a packing as SVG.
//
// Reads the instance from the file INSTANCE under the tool's rules and the assignment in the
// tool's output format from ASSIGNMENT (standard input when absent), and writes the picture to
// SVG (standard output when absent). Like the tool it prints nothing else and reports by its
// exit status alone: 0 when the picture was written; 1 when the instance or the assignment is
// rejected, a file cannot be opened or read, or memory runs out (a named SVG file is then
// created empty, unless it is one of the inputs, which is left as it was); 2 when the picture
// cannot be written. A regular SVG file is replaced as a whole, never overwritten, as the tool
// replaces its output.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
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

using binpack::FileIdentity;
using binpack::STATUS_OK;
using binpack::STATUS_REJECTED;
using binpack::STATUS_WRITE_FAILED;

// Reads the assignment from `fd` block by block, and stops as soon as it is rejected: the text
// is never held whole, so its length costs no memory.
bool read_assignment(int fd, const binpack::PackingState& instance,
                     std::vector<std::int32_t>& bins) {
  binpack::draw::AssignmentReader reader(instance.bin_room, instance.item_size);
  binpack::FdSource source(fd);
  std::vector<char> block(1 << 16);
  for (;;) {
    const std::ptrdiff_t got = source.read_some(block.data(), block.size());
    if (got < 0) return false;
    if (got == 0) return reader.finish(bins);
    if (!reader.feed(std::string_view(block.data(), static_cast<std::size_t>(got)))) return false;
  }
}

// The files the run reads, known by name and, once opened, by descriptor: one that could not be
// opened is still recognised when it is named as the picture file as well.
struct Inputs {
  FileIdentity instance_by_name, instance_file, assignment_by_name, assignment_file;
};

// Reads both inputs; false if either is missing, unreadable or rejected.
bool read_inputs(int argc, const char* const* argv, binpack::PackingState& instance,
                 std::vector<std::int32_t>& bins, Inputs& inputs) {
  // The instance and the assignment cannot share one stream, so the instance must be named.
  if (argc < 2) return false;
  inputs.instance_by_name = FileIdentity::of_path(argv[1]);
  if (argc >= 3) inputs.assignment_by_name = FileIdentity::of_path(argv[2]);
  const int instance_fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (instance_fd < 0) return false;
  inputs.instance_file = FileIdentity::of(instance_fd);
  binpack::FdSource source(instance_fd);
  const bool accepted = binpack::read_instance(source, instance);
  ::close(instance_fd);
  if (!accepted) return false;

  const int assignment_fd = argc >= 3 ? ::open(argv[2], O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
  if (assignment_fd < 0) return false;
  inputs.assignment_file = FileIdentity::of(assignment_fd);
  const bool read = read_assignment(assignment_fd, instance, bins);
  if (argc >= 3) ::close(assignment_fd);
  return read;
}

int draw(int argc, const char* const* argv) {
  binpack::PackingState instance;
  std::vector<std::int32_t> bins;
  std::string picture;
  Inputs inputs;
  bool accepted = false;
  try {
    accepted = read_inputs(argc, argv, instance, bins, inputs);
    if (accepted) picture = binpack::draw::svg_picture(instance.bin_room, instance.item_size, bins);
  } catch (const std::bad_alloc&) {
    accepted = false;
  }

  // As with the tool, the output file is created and emptied only once both inputs have been
  // read, so a rejected input leaves it empty and the same path can name an input and the output.
  // Where it is one of the input files, it is replaced only once the picture is ready: a rejected
  // or failed run leaves that input as it was.
  binpack::Output output;
  if (argc >= 4) {
    output = binpack::Output::open(argv[3],
                                   {inputs.instance_by_name, inputs.instance_file,
                                    inputs.assignment_by_name, inputs.assignment_file},
                                   accepted);
  }
  if (!accepted) return STATUS_REJECTED;
  if (!output.opened()) return STATUS_WRITE_FAILED;
  const bool written = output.write([&picture](binpack::ByteSink& sink) {
    return sink.write_all(picture.data(), picture.size());
  });
  return written ? STATUS_OK : STATUS_WRITE_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
  binpack::report_write_failures_by_status();
  return draw(argc, argv);
}
