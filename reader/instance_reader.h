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

 private:
  // Makes at least one unread byte available; false at end of input or on a read error.
  bool refill();
  // The general case: numbers across block boundaries, signs, long runs of digits.
  Result next_positive_slowly(std::int32_t& value);

  ByteSource& source_;
  std::unique_ptr<char[]> buffer_;  // one byte more than a block, for a sentinel after the data
  const char* next_ = nullptr;
  const char* end_ = nullptr;  // the sentinel's place
};

// Reads B, the B capacities, N and the N sizes. On acceptance the state holds the bins at full
// capacity, the items in input order (item_origin[p] == p), item_count == N and item_bin sized N.
// Arrays grow with the values actually read, so a huge declared count costs nothing until its
// values arrive. Returns false on any malformed value, early end of input, read error or
// allocation failure; the state is then unspecified.
bool read_instance(ByteSource& source, PackingState& state);

}  // namespace binpack
