#include "frontend/instance_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "solver/huge_pages.h"

namespace binpack {

std::ptrdiff_t FdSource::read_some(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, capacity);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

std::ptrdiff_t StringSource::read_some(char* buffer, std::size_t capacity) {
  const std::size_t count = std::min({capacity, piece_, text_.size()});
  if (count > 0) std::memcpy(buffer, text_.data(), count);
  text_.remove_prefix(count);
  return static_cast<std::ptrdiff_t>(count);
}

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 16;

// The white-space set of the "C" locale; nothing else separates numbers.
bool is_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Vectors start small and grow with the values read, so the declared count alone never
// reserves memory.
constexpr std::size_t INITIAL_RESERVE = 1 << 12;

}  // namespace

IntegerScanner::IntegerScanner(ByteSource& source)
    : source_(source), buffer_(new char[BLOCK_SIZE]) {
  next_ = end_ = buffer_.get();
}

bool IntegerScanner::refill() {
  if (next_ != end_) return true;
  const std::ptrdiff_t got = source_.read_some(buffer_.get(), BLOCK_SIZE);
  if (got <= 0) return false;
  next_ = buffer_.get();
  end_ = next_ + got;
  return true;
}

IntegerScanner::Result IntegerScanner::next_positive(std::int32_t& value) {
  // Leading white space.
  for (;;) {
    if (!refill()) return Result::rejected;
    while (next_ != end_ && is_space(static_cast<unsigned char>(*next_))) ++next_;
    if (next_ != end_) break;
  }
  bool negative = false;
  if (*next_ == '+' || *next_ == '-') {
    negative = *next_ == '-';
    ++next_;
    if (!refill()) return Result::rejected;  // a sign at the end of input
  }
  if (!is_digit(static_cast<unsigned char>(*next_))) return Result::rejected;
  // A minus sign followed by a digit can only give a value of 0 or below.
  if (negative) return Result::rejected;

  constexpr std::int64_t LIMIT = std::numeric_limits<std::int32_t>::max();
  std::int64_t accumulated = 0;
  for (;;) {
    while (next_ != end_) {
      const unsigned char c = static_cast<unsigned char>(*next_);
      if (!is_digit(c)) break;
      accumulated = accumulated * 10 + (c - '0');
      if (accumulated > LIMIT) return Result::rejected;
      ++next_;
    }
    if (next_ != end_ || !refill()) break;  // a non-digit ends the number, as does end of input
  }
  if (accumulated < 1) return Result::rejected;
  value = static_cast<std::int32_t>(accumulated);
  return Result::ok;
}

namespace {

// Reads `count` positive values into `out`, growing it as they arrive: doubling, and never past
// `count`.
bool read_values(IntegerScanner& scanner, std::int32_t count, std::vector<std::int32_t>& out) {
  const auto total = static_cast<std::size_t>(count);
  out.clear();
  reserve_on_huge_pages(out, std::min(total, INITIAL_RESERVE));
  for (std::size_t i = 0; i < total; ++i) {
    if (out.size() == out.capacity()) reserve_on_huge_pages(out, std::min(total, 2 * out.size()));
    std::int32_t value = 0;
    if (scanner.next_positive(value) != IntegerScanner::Result::ok) return false;
    out.push_back(value);
  }
  return true;
}

bool read_instance_or_throw(ByteSource& source, PackingState& state) {
  IntegerScanner scanner(source);
  std::int32_t bins = 0;
  if (scanner.next_positive(bins) != IntegerScanner::Result::ok) return false;
  if (!read_values(scanner, bins, state.bin_room)) return false;
  std::int32_t items = 0;
  if (scanner.next_positive(items) != IntegerScanner::Result::ok) return false;
  if (!read_values(scanner, items, state.item_size)) return false;

  state.bin_room.shrink_to_fit();
  state.bin_count = bins;
  state.item_count = items;
  const auto n = static_cast<std::size_t>(items);
  reserve_on_huge_pages(state.item_origin, n);
  state.item_origin.resize(n);
  for (std::int32_t p = 0; p < items; ++p) state.item_origin[static_cast<std::size_t>(p)] = p;
  reserve_on_huge_pages(state.item_bin, n);
  state.item_bin.assign(n, NO_BIN);
  state.deepest_failure = 0;
  return true;
}

}  // namespace

bool read_instance(ByteSource& source, PackingState& state) {
  // The standard containers report exhaustion by exception; it is turned into a rejection here,
  // at the reader's boundary, so nothing above has to know.
  try {
    return read_instance_or_throw(source, state);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace binpack
