// Where the assignment text goes: a file descriptor in the tool, a string in tests.
#pragma once

#include <cstddef>
#include <string>

namespace binpack {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `size` bytes; returns false if any of them could not be written.
  virtual bool write_all(const char* data, std::size_t size) = 0;
};

// Writes with write(2), retrying short writes and interruptions.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool write_all(const char* data, std::size_t size) override;

 private:
  int fd_;
};

class StringSink final : public ByteSink {
 public:
  bool write_all(const char* data, std::size_t size) override {
    text.append(data, size);
    return true;
  }
  std::string text;
};

}  // namespace binpack
