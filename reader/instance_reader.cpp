#include "reader/instance_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "memory/huge_pages.h"

namespace binpack {

std::ptrdiff_t FdSource::read_some(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, capacity);
    if (got >= 0) return got;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor left non-blocking by whoever set it up has no data yet: wait for some, as
      // a blocking one would.
      pollfd ready = {fd_, POLLIN, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
    } else if (errno != EINTR) {
      return -1;
    }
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
// Stands after the buffered bytes; neither white space nor a digit, so scanning loops stop there.
constexpr char SENTINEL = '\0';

// The white-space set of the "C" locale; nothing else separates numbers.
bool is_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Vectors start small and grow with the values read, so the declared count alone never
// reserves memory. Past the first block they grow straight to the smallest block that goes on
// huge pages (which fills one): every step below that would fault its pages in one by one.
constexpr std::size_t INITIAL_RESERVE = 1 << 12;
constexpr std::size_t FIRST_GROWTH = HUGE_PAGE_FROM / sizeof(std::int32_t);

}  // namespace

IntegerScanner::IntegerScanner(ByteSource& source)
    : source_(source), buffer_(new char[BLOCK_SIZE + 1]) {
  next_ = end_ = buffer_.get();
  *buffer_.get() = SENTINEL;
}

bool IntegerScanner::refill() {
  if (next_ != end_) return true;
  const std::ptrdiff_t got = source_.read_some(buffer_.get(), BLOCK_SIZE);
  if (got <= 0) return false;
  consumed_ += static_cast<std::uint64_t>(end_ - buffer_.get());
  next_ = buffer_.get();
  end_ = next_ + got;
  *const_cast<char*>(end_) = SENTINEL;
  return true;
}

namespace {

constexpr std::uint64_t EVERY_BYTE = 0x0101010101010101;

// The number of leading decimal digits among the 8 bytes of `chunk` (first byte lowest), and
// their value when there are fewer than 8.
struct Digits {
  unsigned count;
  std::uint32_t value;
};

Digits leading_digits(std::uint64_t chunk) {
  // Digits become 0..9; a byte is no digit if that is above 9 (adding 0x76 sets its top bit) or
  // its top bit is set already. A carry out of a non-digit byte can only spoil later bytes.
  const std::uint64_t digits = chunk ^ (EVERY_BYTE * '0');
  const std::uint64_t stops = (digits | (digits + EVERY_BYTE * 0x76)) & (EVERY_BYTE * 0x80);
  const unsigned count = static_cast<unsigned>(std::countr_zero(stops)) / 8;  // 8 if none
  if (count == 0 || count == 8) return {count, 0};
  // Shifted so the digits end in the top byte, with zero digits in front: the first byte holds
  // the most significant digit of eight. Then pairs, quadruples and halves are combined.
  std::uint64_t v = digits << (8 * (8 - count));
  v = (v * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FF;
  v = (v * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFF;
  v = (v * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
  return {count, static_cast<std::uint32_t>(v)};
}

}  // namespace

IntegerScanner::Result IntegerScanner::next_positive(std::int32_t& value) {
  // The common case in one go: white space, then fewer than 8 digits ended by a byte already in
  // the buffer. The sentinel after the buffered bytes stops the white-space loop.
  const char* at = next_;
  while (is_space(static_cast<unsigned char>(*at))) ++at;
  next_ = at;
  if (std::endian::native == std::endian::little && end_ - at > 8) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, at, sizeof chunk);
    const Digits digits = leading_digits(chunk);
    if (digits.count > 0 && digits.count < 8) {
      next_ = at + digits.count;
      if (digits.value < 1) return Result::rejected;
      value = static_cast<std::int32_t>(digits.value);
      return Result::ok;
    }
  }
  return next_positive_slowly(value);
}

IntegerScanner::Result IntegerScanner::next_positive_slowly(std::int32_t& value) {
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
bool read_values(IntegerScanner& scanner, std::int32_t count, std::vector<std::int32_t>& out,
                 ReadFailure& failure) {
  const auto total = static_cast<std::size_t>(count);
  out.clear();
  reserve_on_huge_pages(out, std::min(total, INITIAL_RESERVE));
  for (std::size_t i = 0; i < total; ++i) {
    if (out.size() == out.capacity()) {
      reserve_on_huge_pages(out, std::min(total, std::max(FIRST_GROWTH, 2 * out.size())));
    }
    std::int32_t value = 0;
    failure.offset = scanner.position();
    if (scanner.next_positive(value) != IntegerScanner::Result::ok) return false;
    out.push_back(value);
    ++failure.value_index;
  }
  return true;
}

bool read_instance_or_throw(ByteSource& source, PackingState& state, ReadFailure& failure) {
  IntegerScanner scanner(source);
  std::int32_t bins = 0;
  if (scanner.next_positive(bins) != IntegerScanner::Result::ok) return false;
  failure.value_index = 1;
  if (!read_values(scanner, bins, state.bin_room, failure)) return false;
  std::int32_t items = 0;
  failure.offset = scanner.position();
  if (scanner.next_positive(items) != IntegerScanner::Result::ok) return false;
  ++failure.value_index;
  if (!read_values(scanner, items, state.item_size, failure)) return false;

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

bool read_instance(ByteSource& source, PackingState& state, ReadFailure* failure) {
  // The standard containers report exhaustion by exception; it is turned into a rejection here,
  // at the reader's boundary, so nothing above has to know.
  ReadFailure where;
  try {
    if (read_instance_or_throw(source, state, where)) return true;
  } catch (const std::bad_alloc&) {
    where.out_of_memory = true;
  }
  if (failure != nullptr) *failure = where;
  return false;
}

}  // namespace binpack
