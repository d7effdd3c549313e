// Where instance text comes from: a file descriptor in the tool, a string in tests.
#pragma once

#include <cstddef>
#include <string_view>

namespace binpack {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies at most `capacity` (> 0) bytes into `buffer`. Returns the number copied, 0 at the end
  // of input, or -1 on a read error. Returns as soon as any bytes are available: it never waits
  // to fill the buffer.
  virtual std::ptrdiff_t read_some(char* buffer, std::size_t capacity) = 0;
};

// Reads a file descriptor with read(2), so a pipe hands over whatever has arrived; on a
// non-blocking descriptor it waits for data as a blocking one would.
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::ptrdiff_t read_some(char* buffer, std::size_t capacity) override;

 private:
  int fd_;
};

// Hands out a fixed text in pieces of at most `piece` bytes, to exercise block boundaries.
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string_view text, std::size_t piece = 1 << 16)
      : text_(text), piece_(piece == 0 ? 1 : piece) {}
  std::ptrdiff_t read_some(char* buffer, std::size_t capacity) override;

 private:
  std::string_view text_;
  std::size_t piece_;
};

}  // namespace binpack
