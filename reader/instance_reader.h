// Reading and validating the instance text into a PackingState.
#pragma once

#include <cstdint>
#include <memory>

#include "reader/byte_source.h"
#include "solver/base/packing_state.h"

namespace binpack {

// Pulls decimal integers out of a ByteSource in large blocks, following the rules of the C "%d"
// conversion in the "C" locale, with the refinements the instance format needs.
class IntegerScanner {
 public:
  enum class Result {
    ok,        // a value in 1 .. INT32_MAX was read
    rejected,  // no number could be read here, or the number read is below 1 or above INT32_MAX
  };

  explicit IntegerScanner(ByteSource& source);

  // Reads the next integer and requires it to be at least 1. Stops reading as soon as the
  // outcome is certain: right after the character that ends a valid number (which stays unread),
  // right after the first digit of a negative number, and right after the digit that makes the
  // value overflow. Never reads past what it needs.
  Result next_positive(std::int32_t& value);
  // Bytes taken from the source and consumed so far.
  std::uint64_t position() const {
    return consumed_ + static_cast<std::uint64_t>(next_ - buffer_.get());
  }

 private:
  // Makes at least one unread byte available; false at end of input or on a read error.
  bool refill();
  // The general case: numbers across block boundaries, signs, long runs of digits.
  Result next_positive_slowly(std::int32_t& value);

  ByteSource& source_;
  std::unique_ptr<char[]> buffer_;  // one byte more than a block, for a sentinel after the data
  const char* next_ = nullptr;
  const char* end_ = nullptr;  // the sentinel's place
  std::uint64_t consumed_ = 0;  // bytes of the blocks before the buffered one
};

// Where a rejected text went wrong, for callers that explain rejections (the tool does not).
struct ReadFailure {
  std::uint64_t value_index = 0;  // the values read before the rejected one
  std::uint64_t offset = 0;       // bytes before the white space that precedes the rejected value
  bool out_of_memory = false;     // the text was not rejected: memory ran out while reading it
};

// Reads B, the B capacities, N and the N sizes. On acceptance the state holds the bins at full
// capacity, the items in input order (item_origin[p] == p), item_count == N and item_bin sized N.
// Arrays grow with the values actually read, so a huge declared count costs nothing until its
// values arrive. Returns false on any malformed value, early end of input, read error or
// allocation failure; the state is then unspecified, and `failure`, if given, says where.
bool read_instance(ByteSource& source, PackingState& state, ReadFailure* failure = nullptr);

}  // namespace binpack
