#include "solver/node/subset_sums.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace binpack {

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

void SubsetSums::reset(std::int32_t limit, std::int32_t count, std::int32_t unit,
                       std::size_t budget_bytes) {
  assert(unit >= 1);
  unit_ = unit;
  limit = limit / unit;
  dense_ = limit <= DENSE_LIMIT;
  limit_ = limit;
  count_ = count;
  lowest_ = count;
  budget_bytes_ = budget_bytes;
  if (dense_) {
    words_ = static_cast<std::size_t>(limit) / 64 + 1;
    if (bits_.size() < words_) bits_.resize(words_);
    std::fill(bits_.begin(), bits_.begin() + static_cast<std::ptrdiff_t>(words_), 0);
    bits_[0] = 1;  // the empty subset
  } else {
    totals_.assign(1, 0);  // the empty subset
    row_end_.assign(1, 1);
    written_ = 0;
  }
}

bool SubsetSums::add(std::int32_t depth, std::int32_t size, std::size_t allowance) {
  if (depth != lowest_ - 1) return false;
  assert(size % unit_ == 0);
  size /= unit_;
  if (!(dense_ ? add_dense(depth, size) : add_sparse(depth, size, allowance))) return false;
  lowest_ = depth;
  return true;
}

bool SubsetSums::add_dense(std::int32_t depth, std::int32_t size) {
  const std::size_t offset = row_index(depth) * words_;
  // Growing copies the table, so the table may take half the budget.
  const std::size_t budget_words = budget_bytes_ / sizeof(std::uint64_t) / 2;
  if (offset + words_ > budget_words) return false;
  if (bits_.size() < offset + words_) {
    bits_.resize(std::min(std::max(offset + words_, bits_.size() * 2), budget_words));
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
  return true;
}

bool SubsetSums::add_sparse([[maybe_unused]] std::int32_t depth, std::int32_t size,
                            std::size_t allowance) {
  assert(row_end_.size() == row_index(depth));
  const std::size_t begin = row_end_.size() < 2 ? 0 : row_end_[row_end_.size() - 2];
  const std::size_t end = row_end_.back();
  const std::size_t length = end - begin;
  // The new row holds at most twice the old one; growing copies the table, so the table may
  // take half the budget.
  const std::size_t budget_totals = budget_bytes_ / sizeof(std::int32_t) / 2;
  if (end + 2 * length > budget_totals || written_ + 2 * length > allowance) return false;
  written_ += 2 * length;
  if (totals_.capacity() < end + 2 * length) {
    totals_.reserve(std::min(std::max(end + 2 * length, totals_.capacity() * 2), budget_totals));
  }
  totals_.resize(end + 2 * length);
  // Merge the old row with itself shifted by `size`, dropping repeats and totals over the limit.
  const std::int32_t* old_row = totals_.data() + begin;
  std::int32_t* out = totals_.data() + end;
  std::size_t i = 0;
  std::size_t j = 0;
  const std::int64_t reach = std::int64_t{limit_} - size;  // old totals that stay within the limit
  std::size_t shifted = 0;
  while (shifted < length && old_row[shifted] <= reach) ++shifted;
  while (i < length || j < shifted) {
    std::int32_t next;
    if (j == shifted || (i < length && old_row[i] <= old_row[j] + size)) {
      next = old_row[i++];
    } else {
      next = old_row[j++] + size;
    }
    if (out == totals_.data() + end || out[-1] != next) *out++ = next;
  }
  totals_.resize(static_cast<std::size_t>(out - totals_.data()));
  row_end_.push_back(totals_.size());
  return true;
}

std::int32_t SubsetSums::best_fill(std::int32_t depth, std::int32_t room) const {
  assert(available(depth));
  room = std::min(room / unit_, limit_);
  if (!dense_) {
    const std::size_t row = row_index(depth);
    const std::int32_t* first = totals_.data() + (row == 0 ? 0 : row_end_[row - 1]);
    const std::int32_t* last = totals_.data() + row_end_[row];
    return unit_ * *(std::upper_bound(first, last, room) - 1);  // the row holds 0, <= room
  }
  const std::uint64_t* bits = &bits_[row_index(depth) * words_];
  std::size_t w = static_cast<std::size_t>(room) / 64;
  const unsigned top = static_cast<unsigned>(room) % 64;
  std::uint64_t word = bits[w] & (top == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << top) - 1);
  while (word == 0) word = bits[--w];  // bit 0 is always set, so this stops
  return unit_ *
         static_cast<std::int32_t>(w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(word)));
}

}  // namespace binpack
