// Small instances decoded from the bytes, solved by the tool's own sequence (reader, ordering,
// search, writer) and by the literal reference; the assignment texts must be identical.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "frontend/assignment_writer.h"
#include "fuzz/fuzz_check.h"
#include "oracle/literal_search.h"
#include "reader/instance_reader.h"
#include "solver/search/order_by_size.h"
#include "solver/search/pack_items.h"

namespace binpack::fuzzing {
namespace {

// Hands out the input one byte at a time, then zeros.
class ByteStream {
 public:
  ByteStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// 1 .. limit, or for the top byte values one of the eight largest 32-bit values, where the sum
// of two sizes or rooms no longer fits in 32 bits.
std::int32_t decode_value(ByteStream& bytes, std::int32_t limit) {
  const std::uint8_t byte = bytes.next();
  if (byte >= 248) return std::numeric_limits<std::int32_t>::max() - (255 - byte);
  return 1 + byte % limit;
}

// Up to 4 bins and 10 items, so the literal reference stays fast; the value ranges come from the
// input too, from tight (everything 1 or 2) to loose.
testing::Instance decode_instance(ByteStream& bytes) {
  testing::Instance instance;
  const std::uint8_t shape = bytes.next();
  const std::int32_t bins = 1 + shape % 4;
  const std::int32_t capacity_limit = 2 + (shape >> 2) % 31;
  const std::uint8_t items_byte = bytes.next();
  const std::int32_t items = 1 + items_byte % 10;
  const std::int32_t size_limit = 2 + (items_byte >> 4) % 15;
  for (std::int32_t b = 0; b < bins; ++b)
    instance.capacity.push_back(decode_value(bytes, capacity_limit));
  for (std::int32_t i = 0; i < items; ++i) instance.size.push_back(decode_value(bytes, size_limit));
  return instance;
}

std::string tool_assignment(const std::string& text, const testing::Instance& instance) {
  StringSource source(text);
  PackingState state;
  require(read_instance(source, state), "the reader rejected a valid instance", text);
  require(order_by_size(state) && pack_items(state), "the solver ran out of memory", text);
  require(state.item_count == static_cast<std::int32_t>(instance.size.size()),
          "item_count not restored", text);
  require(state.bin_room == instance.capacity, "rooms not restored to the capacities", text);
  StringSink sink;
  require(write_assignment(state, sink), "writing to a string failed", text);
  return sink.text;
}

}  // namespace
}  // namespace binpack::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace binpack;
  using namespace binpack::fuzzing;
  ByteStream bytes(data, size);
  const testing::Instance instance = decode_instance(bytes);
  const std::string text = testing::to_text(instance);
  const std::string actual = tool_assignment(text, instance);
  const std::string expected = oracle::literal_assignment(instance);
  require(actual == expected, "assignment differs from the literal search",
          "instance:  " + text + "tool:      " + actual + "\nreference: " + expected);
  return 0;
}
