// binpack_literal: the reference search behind the tool's own front end, for timing the tool
// against it and for checking that both print the same assignment.
//
//   binpack_literal [instance]    reads the instance (standard input if absent) and writes the
//                                 assignment to standard output; exit 0, 1 on a rejected
//                                 instance, 2 if the assignment could not be written.
//
// The reference recurses once per placed item, so the search runs on a thread whose stack grows
// with the item count instead of on the main thread's fixed one.

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "frontend/assignment_writer.h"
#include "oracle/literal_search.h"
#include "reader/instance_reader.h"

namespace {

// Generous for one frame of the recursive search even in an unoptimised build.
constexpr std::size_t STACK_PER_ITEM = 512;
constexpr std::size_t STACK_BASE = std::size_t{16} << 20;

void* solve(void* arg) {
  auto* state = static_cast<binpack::PackingState*>(arg);
  binpack::oracle::literal_order_by_size(*state);
  binpack::oracle::literal_pack_items(*state);
  return nullptr;
}

// Runs the search on a thread with room for one frame per item. Only the touched part of the
// stack is ever backed by memory, so a large reservation costs nothing up front.
bool solve_with_big_stack(binpack::PackingState& state) {
  const std::size_t stack = STACK_BASE + STACK_PER_ITEM * state.item_size.size();
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attr, stack) == 0;
  pthread_t thread;
  ok = ok && pthread_create(&thread, &attr, solve, &state) == 0;
  pthread_attr_destroy(&attr);
  return ok && pthread_join(thread, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int fd = STDIN_FILENO;
  if (argc >= 2) fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  binpack::PackingState state;
  binpack::FdSource source(fd);
  if (!binpack::read_instance(source, state)) return 1;
  if (!solve_with_big_stack(state)) return 1;
  binpack::FdSink sink(STDOUT_FILENO);
  return binpack::write_assignment(state, sink) ? 0 : 2;
}
