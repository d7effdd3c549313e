#include "solver/lp/pattern_weights.h"

#include <algorithm>
#include <numeric>

#include "solver/base/vector_kernels.h"

namespace binpack {

void PatternWeights::set(const std::vector<SizeDemand>& sizes,
                         const std::vector<std::int64_t>& weight, const std::int32_t* position_size,
                         std::int32_t count, std::int32_t from_depth, std::int64_t largest_room,
                         std::size_t table_bytes) {
  ready_ = false;
  const std::size_t m = sizes.size();
  // Weights per position, through the sizes sorted in the order given.
  suffix_.assign(static_cast<std::size_t>(count) + 1, 0);
  std::vector<std::size_t>& order = order_;
  order.resize(m);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return sizes[a].size < sizes[b].size; });
  // A size without a weight weighs nothing. The fractional bound counts the items of each size
  // over the whole prefix, whatever demands the weights were found for.
  position_weight_.resize(static_cast<std::size_t>(count));
  std::vector<std::int32_t>& demand = demand_;
  demand.assign(m, 0);
  // From the deep end the sizes mostly ascend, as the classes do: the class of each is then found
  // by stepping on from the last one, and by a binary search only where a size is smaller.
  auto it = order.begin();
  for (std::int32_t p = count - 1; p >= 0; --p) {
    const auto below = [&](std::size_t c, std::int64_t size) { return sizes[c].size < size; };
    if (it != order.begin() && sizes[*(it - 1)].size >= position_size[p]) {
      it = std::lower_bound(order.begin(), it, position_size[p], below);
    }
    while (it != order.end() && sizes[*it].size < position_size[p]) ++it;
    std::int64_t w = 0;
    bool repeats = true;  // the row at p is the row below it
    if (it != order.end() && sizes[*it].size == position_size[p]) {
      w = weight[*it];
      // No room holds more than largest_room / size copies of a size: with that many after p,
      // the copy at p adds nothing any room could use.
      repeats = w <= 0 || demand[*it] >= largest_room / sizes[*it].size;
      ++demand[*it];
    }
    position_weight_[static_cast<std::size_t>(p)] = repeats ? 0 : w;
    suffix_[static_cast<std::size_t>(p)] = suffix_[static_cast<std::size_t>(p) + 1] + w;
  }

  ratio_.clear();
  unit_ = 0;
  for (std::size_t c = 0; c < m; ++c) {
    if (weight[c] <= 0 || demand[c] == 0) continue;
    unit_ = std::gcd(unit_, sizes[c].size);
    ratio_.push_back({sizes[c].size, weight[c], 0, 0, demand[c]});
  }
  if (unit_ == 0) unit_ = std::max<std::int64_t>(1, largest_room);
  std::sort(ratio_.begin(), ratio_.end(), [](const Ratio& a, const Ratio& b) {
    return static_cast<WideInt>(a.weight) * b.size > static_cast<WideInt>(b.weight) * a.size;
  });
  std::int64_t size_before = 0;
  std::int64_t weight_before = 0;
  for (Ratio& r : ratio_) {
    r.size_before = size_before;
    r.weight_before = weight_before;
    size_before += r.size * r.demand;
    weight_before += r.weight * r.demand;
  }

  // Rows from the deep end: each adds one item to the row below it, as a 0/1 knapsack step.
  position_step_.resize(static_cast<std::size_t>(count));
  for (std::int32_t p = 0; p < count; ++p) {
    position_step_[static_cast<std::size_t>(p)] = position_size[p] / unit_;
  }
  const std::int64_t units = largest_room / unit_ + 1;
  row_length_ = static_cast<std::size_t>(units);
  std::size_t rows = 0;
  if (static_cast<std::size_t>(units) <= ROW_MAX) {
    rows = std::min(static_cast<std::size_t>(count) + 1,
                    table_bytes / sizeof(std::int64_t) / row_length_);
  }
  lowest_row_ = std::max(from_depth, count + 1 - static_cast<std::int32_t>(rows));
  rows = static_cast<std::size_t>(count + 1 - lowest_row_);
  // Rows are shared between the depths whose items differ only by copies no room could use (a
  // position weighed 0 above): with many copies of few sizes, most depths share their row.
  row_at_.resize(rows);
  std::size_t distinct = rows > 0 ? 1 : 0;
  for (std::int32_t d = lowest_row_; d < count; ++d) {
    if (position_weight_[static_cast<std::size_t>(d)] != 0) ++distinct;
  }
  distinct_rows_ = distinct;
  grow_table(table_, distinct * row_length_);  // every row but the deepest is written by build()
  if (rows > 0) {
    row_at_[rows - 1] = 0;
    std::fill_n(table_.begin(), row_length_, 0);
  }
  next_row_ = row_length_;
  built_from_ = count;
  ready_ = true;
}

void PatternWeights::build(std::int32_t depth) {
  for (std::int32_t d = built_from_ - 1; d >= depth; --d) {
    const auto index = static_cast<std::size_t>(d - lowest_row_);
    const std::int64_t gain = position_weight_[static_cast<std::size_t>(d)];
    if (gain == 0) {
      row_at_[index] = row_at_[index + 1];
      continue;
    }
    const std::int64_t* below = &table_[row_at_[index + 1]];
    std::int64_t* row = &table_[next_row_];
    row_at_[index] = next_row_;
    next_row_ += row_length_;
    const auto step = static_cast<std::size_t>(position_step_[static_cast<std::size_t>(d)]);
    const std::size_t length = row_length_;
    const std::size_t kept = std::min(step, length);
    std::copy_n(below, kept, row);
    knapsack_step(below, row, kept, length, step, gain);
  }
  built_from_ = depth;
}

std::int64_t PatternWeights::fractional(std::int64_t room) const {
  // Whole classes in ratio order while they fit, then a fraction of the next, rounded down.
  const auto next = std::upper_bound(
      ratio_.begin(), ratio_.end(), room,
      [](std::int64_t r, const Ratio& c) { return r < c.size_before + c.size * c.demand; });
  if (next == ratio_.end())
    return ratio_.empty()
               ? 0
               : ratio_.back().weight_before + ratio_.back().weight * ratio_.back().demand;
  const std::int64_t left = room - next->size_before;
  return next->weight_before +
         static_cast<std::int64_t>(static_cast<WideInt>(left) * next->weight / next->size);
}

}  // namespace binpack
