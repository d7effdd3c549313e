#include "solver/subset_sums.h"

#include <algorithm>
#include <bit>

namespace binpack {

namespace {
// Tables wider than this cost more per node than the bound saves.
constexpr std::int32_t WIDEST_LIMIT = 1 << 16;
}  // namespace

void or_shifted(const std::uint64_t* from, std::uint64_t* to, std::size_t words,
                std::int32_t shift) {
  const std::size_t word_shift = static_cast<std::size_t>(shift) / 64;
  const unsigned bit_shift = static_cast<unsigned>(shift) % 64;
  // From the top down, so that shifting a row into itself reads every word before writing it.
  for (std::size_t w = words; w-- > word_shift;) {
    std::uint64_t moved = from[w - word_shift] << bit_shift;
    if (bit_shift != 0 && w > word_shift) moved |= from[w - word_shift - 1] >> (64 - bit_shift);
    to[w] |= moved;
  }
}

void SubsetSums::reset(std::int32_t limit, std::int32_t count) {
  enabled_ = limit <= WIDEST_LIMIT;
  limit_ = limit;
  count_ = count;
  lowest_ = count;
  words_ = static_cast<std::size_t>(limit) / 64 + 1;
  if (!enabled_) return;
  bits_.resize(words_);
  std::fill(bits_.begin(), bits_.begin() + static_cast<std::ptrdiff_t>(words_), 0);
  bits_[0] = 1;  // the empty subset
}

bool SubsetSums::add(std::int32_t depth, std::int32_t size) {
  if (!enabled_ || depth != lowest_ - 1) return false;
  const std::size_t offset = static_cast<std::size_t>(count_ - depth) * words_;
  if (offset + words_ > BUDGET_WORDS / 2) return false;
  if (bits_.size() < offset + words_) {
    // Grow geometrically, but never past the budget: the copy briefly holds both.
    bits_.resize(std::min(std::max(offset + words_, bits_.size() * 2), BUDGET_WORDS / 2));
  }
  const std::uint64_t* from = &bits_[offset - words_];
  std::uint64_t* to = &bits_[offset];
  std::copy(from, from + words_, to);
  if (size <= limit_) {
    or_shifted(from, to, words_, size);
    // Totals above the limit are never asked for; clear them so rows stay canonical.
    const unsigned top_bits = static_cast<unsigned>(limit_) % 64 + 1;
    if (top_bits < 64) to[words_ - 1] &= (std::uint64_t{1} << top_bits) - 1;
  }
  lowest_ = depth;
  return true;
}

std::int32_t SubsetSums::best_fill(std::int32_t depth, std::int32_t room) const {
  room = std::min(room, limit_);
  const std::uint64_t* bits = row(depth);
  std::size_t w = static_cast<std::size_t>(room) / 64;
  const unsigned top = static_cast<unsigned>(room) % 64;
  std::uint64_t word = bits[w] & (top == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << top) - 1);
  while (word == 0) word = bits[--w];  // bit 0 is always set, so this stops
  return static_cast<std::int32_t>(w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(word)));
}

}  // namespace binpack
