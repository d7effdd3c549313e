#include "frontend/assignment_writer.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "memory/huge_pages.h"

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

// With few bins, the text of every bin number (and of NO_BIN) is made once, padded to 8 bytes, so
// writing an item is one 8-byte copy; the padding is overwritten by whatever follows.
constexpr std::int32_t TABLE_BINS = 4096;
struct NumberText {
  char text[7];  // the number and its space; the longest, "4095 ", fits
  std::uint8_t length;
};
static_assert(sizeof(NumberText) == 8);

std::vector<NumberText> number_texts(std::int32_t bins) {
  std::vector<NumberText> texts(static_cast<std::size_t>(bins) + 1);
  for (std::int32_t bin = NO_BIN; bin < bins; ++bin) {
    NumberText& entry = texts[static_cast<std::size_t>(bin + 1)];
    char* end = std::to_chars(entry.text, entry.text + sizeof entry.text, bin).ptr;
    *end++ = ' ';
    entry.length = static_cast<std::uint8_t>(end - entry.text);
  }
  return texts;
}

bool write_in_input_order(const PackingState& state, ByteSink& sink) {
  const std::size_t n = state.item_origin.size();
  // Inverting item_origin once keeps the output linear in N.
  // Every entry is written before it is read, so none is cleared first.
  HugePageVector<std::int32_t> bin_of_input(n);
  for (std::size_t p = 0; p < n; ++p) {
    bin_of_input[static_cast<std::size_t>(state.item_origin[p])] = state.item_bin[p];
  }
  const std::vector<NumberText> texts =
      state.bin_count <= TABLE_BINS ? number_texts(state.bin_count) : std::vector<NumberText>();
  std::vector<char> chunk(CHUNK + LONGEST_NUMBER);
  char* out = chunk.data();
  for (std::size_t k = 0; k < n; ++k) {
    // Offset by one so that NO_BIN has an entry; anything outside the table is written in full.
    const auto entry = static_cast<std::size_t>(bin_of_input[k]) + 1;
    if (entry < texts.size()) {
      std::memcpy(out, &texts[entry], sizeof(NumberText));
      out += texts[entry].length;
    } else {
      out = std::to_chars(out, out + LONGEST_NUMBER, bin_of_input[k]).ptr;
      *out++ = ' ';
    }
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
