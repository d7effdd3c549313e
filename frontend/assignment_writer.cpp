#include "frontend/assignment_writer.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <memory>
#include <new>
#include <vector>

#include "solver/huge_pages.h"

namespace binpack {

bool FdSink::write_all(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(fd_, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

namespace {

constexpr std::size_t CHUNK = 1 << 16;
constexpr std::size_t LONGEST_NUMBER = 12;  // "-2147483648" and its space

bool write_in_input_order(const PackingState& state, ByteSink& sink) {
  const std::size_t n = state.item_origin.size();
  // Inverting item_origin once keeps the output linear in N.
  // Every entry is written before it is read, so none is cleared first.
  HugePageVector<std::int32_t> bin_of_input(n);
  for (std::size_t p = 0; p < n; ++p) {
    bin_of_input[static_cast<std::size_t>(state.item_origin[p])] = state.item_bin[p];
  }
  std::vector<char> chunk(CHUNK + LONGEST_NUMBER);
  char* out = chunk.data();
  for (std::size_t k = 0; k < n; ++k) {
    const std::int32_t bin = bin_of_input[k];
    out = std::to_chars(out, out + LONGEST_NUMBER, bin).ptr;
    *out++ = ' ';
    if (static_cast<std::size_t>(out - chunk.data()) >= CHUNK) {
      if (!sink.write_all(chunk.data(), static_cast<std::size_t>(out - chunk.data()))) {
        return false;
      }
      out = chunk.data();
    }
  }
  return sink.write_all(chunk.data(), static_cast<std::size_t>(out - chunk.data()));
}

}  // namespace

bool write_assignment(const PackingState& state, ByteSink& sink) {
  try {
    return write_in_input_order(state, sink);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace binpack
