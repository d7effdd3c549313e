// Any bytes through read_instance, handed over in pieces of varying size, against a reading of
// the instance rules written out here independently of the reader: the verdict, the values and
// how far into the input the reader had to look must all agree.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "reader/instance_reader.h"

namespace binpack::fuzzing {
namespace {

constexpr std::string_view WHITE_SPACE = " \t\n\v\f\r";
constexpr std::string_view LARGEST = "2147483647";

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// What reading `text` must give.
struct Verdict {
  bool accepted = false;
  std::vector<std::int32_t> capacity;
  std::vector<std::int32_t> size;
  // How many bytes a reader has to take from the input before the verdict is certain: up to and
  // including the byte that decides it, or the whole input when its end decides it.
  std::size_t needed = 0;
};

class ReferenceReader {
 public:
  explicit ReferenceReader(std::string_view text) : text_(text) {}

  // The next field, which must be an integer from 1 to 2147483647; nullopt rejects the input.
  std::optional<std::int32_t> field() {
    while (at_ < text_.size() && WHITE_SPACE.find(text_[at_]) != std::string_view::npos) ++at_;
    const bool minus = at_ < text_.size() && text_[at_] == '-';
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
    const std::size_t digits_begin = at_;
    while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    const std::string_view digits = text_.substr(digits_begin, at_ - digits_begin);
    // Unless said otherwise, the byte after the number (or the end of the input) has to be seen
    // to know that the number ended.
    needs_through(at_);
    if (digits.empty()) return std::nullopt;
    if (minus) {
      // A minus sign before any digit string gives 0 or less: the first digit settles it.
      needs_through(digits_begin);
      return std::nullopt;
    }
    // Compared as decimal text: no leading zeros, then by length, then digit by digit.
    const std::size_t first_significant = digits.find_first_not_of('0');
    if (first_significant == std::string_view::npos) return std::nullopt;  // zero
    const std::string_view significant = digits.substr(first_significant);
    if (significant.size() > LARGEST.size() ||
        (significant.size() == LARGEST.size() && significant > LARGEST)) {
      // Too large: certain at the digit that takes the value past the largest one.
      const std::size_t overflow_length =
          significant.substr(0, LARGEST.size()) > LARGEST ? LARGEST.size() : LARGEST.size() + 1;
      needs_through(digits_begin + first_significant + overflow_length - 1);
      return std::nullopt;
    }
    return static_cast<std::int32_t>(std::stol(std::string(significant)));
  }

  // How many bytes the fields read so far required a reader to take from the input.
  std::size_t needed() const { return needed_; }

 private:
  void needs_through(std::size_t position) { needed_ = std::min(position + 1, text_.size()); }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t needed_ = 0;
};

// B, the B capacities, N, the N sizes; each field read and checked before the next one.
Verdict reference_verdict(std::string_view text) {
  Verdict verdict;
  ReferenceReader reader(text);
  auto read_count_and_values = [&](std::vector<std::int32_t>& values) {
    const std::optional<std::int32_t> count = reader.field();
    if (!count) return false;
    for (std::int32_t i = 0; i < *count; ++i) {
      const std::optional<std::int32_t> value = reader.field();
      if (!value) return false;
      values.push_back(*value);
    }
    return true;
  };
  verdict.accepted = read_count_and_values(verdict.capacity) && read_count_and_values(verdict.size);
  verdict.needed = reader.needed();
  return verdict;
}

// A StringSource that also counts the bytes it has handed out.
class CountingSource final : public ByteSource {
 public:
  CountingSource(std::string_view text, std::size_t piece) : inner_(text, piece) {}
  std::ptrdiff_t read_some(char* buffer, std::size_t capacity) override {
    const std::ptrdiff_t got = inner_.read_some(buffer, capacity);
    if (got > 0) handed_out += static_cast<std::size_t>(got);
    return got;
  }
  std::size_t handed_out = 0;

 private:
  StringSource inner_;
};

void check_reader(std::string_view text, const Verdict& expected, std::size_t piece) {
  CountingSource source(text, piece);
  PackingState state;
  const bool accepted = read_instance(source, state);
  const std::string detail =
      "piece " + std::to_string(piece) + ", input of " + std::to_string(text.size()) + " bytes";
  require(accepted == expected.accepted, "verdict differs from the reference reading", detail);
  // The source hands out whole pieces, so the reader may hold up to piece-1 bytes beyond the
  // deciding one, but never asks for a further piece: a reader on a pipe would wait for it.
  require(source.handed_out < expected.needed + piece, "reader took more input than it needed",
          detail);
  if (!accepted) return;

  const std::int32_t bins = static_cast<std::int32_t>(expected.capacity.size());
  const std::int32_t items = static_cast<std::int32_t>(expected.size.size());
  require(state.bin_count == bins && state.bin_room == expected.capacity, "capacities differ",
          detail);
  require(state.item_count == items && state.item_size == expected.size, "sizes differ", detail);
  require(state.item_origin.size() == expected.size.size() &&
              state.item_bin.size() == expected.size.size(),
          "item arrays not sized N", detail);
  for (std::int32_t p = 0; p < items; ++p) {
    require(state.item_origin[static_cast<std::size_t>(p)] == p, "items not in input order",
            detail);
  }
}

}  // namespace
}  // namespace binpack::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace binpack::fuzzing;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Verdict expected = reference_verdict(text);
  check_reader(text, expected, std::size_t{1} << 16);
  const std::size_t small_piece = size == 0 ? 1 : 1 + data[0] % 7;
  check_reader(text, expected, small_piece);
  return 0;
}
