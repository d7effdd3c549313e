#include "solver/feasibility/partial_placement.h"

#include <algorithm>
#include <cassert>

namespace binpack {

void PartialPlacement::reset(std::span<const std::int32_t> sizes,
                             std::span<const std::int32_t> rooms) {
  size_.assign(sizes.begin(), sizes.end());
  room_.assign(rooms.begin(), rooms.end());
  load_.assign(rooms.size(), 0);
  head_.assign(rooms.size(), kNone);
  count_.assign(rooms.size(), 0);
  bin_.assign(sizes.size(), kNone);
  next_.assign(sizes.size(), kNone);
  prev_.assign(sizes.size(), kNone);
  unplaced_.resize(sizes.size());
  slot_.resize(sizes.size());
  unplaced_total_ = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    unplaced_[i] = static_cast<std::int32_t>(i);
    slot_[i] = static_cast<std::int32_t>(i);
    unplaced_total_ += sizes[i];
  }
}

void PartialPlacement::assign(std::span<const std::int32_t> bins) {
  std::fill(load_.begin(), load_.end(), 0);
  std::fill(head_.begin(), head_.end(), kNone);
  std::fill(count_.begin(), count_.end(), 0);
  unplaced_.clear();
  unplaced_total_ = 0;
  for (std::int32_t item = 0; item < item_count(); ++item) {
    const std::int32_t bin = bins[item];
    bin_[item] = kNone;
    if (bin < 0 || bin >= bin_count() || size_[item] > free(bin)) {
      slot_[item] = static_cast<std::int32_t>(unplaced_.size());
      unplaced_.push_back(item);
      unplaced_total_ += size_[item];
      continue;
    }
    link(item, bin);
  }
}

void PartialPlacement::place(std::int32_t item, std::int32_t bin) {
  assert(bin_[item] == kNone && size_[item] <= free(bin));
  const std::int32_t last = unplaced_.back();
  unplaced_[slot_[item]] = last;
  slot_[last] = slot_[item];
  unplaced_.pop_back();
  unplaced_total_ -= size_[item];
  link(item, bin);
}

void PartialPlacement::link(std::int32_t item, std::int32_t bin) {
  bin_[item] = bin;
  load_[bin] += size_[item];
  ++count_[bin];
  prev_[item] = kNone;
  next_[item] = head_[bin];
  if (head_[bin] != kNone) prev_[head_[bin]] = item;
  head_[bin] = item;
}

void PartialPlacement::unplace(std::int32_t item) {
  const std::int32_t bin = bin_[item];
  assert(bin != kNone);
  if (prev_[item] != kNone) {
    next_[prev_[item]] = next_[item];
  } else {
    head_[bin] = next_[item];
  }
  if (next_[item] != kNone) prev_[next_[item]] = prev_[item];
  load_[bin] -= size_[item];
  --count_[bin];
  bin_[item] = kNone;
  slot_[item] = static_cast<std::int32_t>(unplaced_.size());
  unplaced_.push_back(item);
  unplaced_total_ += size_[item];
}

void PartialPlacement::unplaced_largest_first(std::vector<std::int32_t>& out) const {
  out.assign(unplaced_.begin(), unplaced_.end());
  std::sort(out.begin(), out.end(), [this](std::int32_t a, std::int32_t b) {
    return size_[a] != size_[b] ? size_[a] > size_[b] : a < b;
  });
}

std::int32_t PartialPlacement::first_fitting(std::span<const std::int32_t> items, std::int32_t from,
                                             std::int64_t room) const {
  const auto at = std::partition_point(items.begin() + from, items.end(),
                                       [&](std::int32_t item) { return size_[item] > room; });
  return static_cast<std::int32_t>(at - items.begin());
}

bool PartialPlacement::consistent() const {
  std::int64_t unplaced = 0;
  std::int32_t unplaced_count = 0;
  for (std::int32_t i = 0; i < item_count(); ++i) {
    if (bin_[i] == kNone) {
      unplaced += size_[i];
      ++unplaced_count;
      if (unplaced_[slot_[i]] != i) return false;
    }
  }
  if (unplaced != unplaced_total_ || unplaced_count != static_cast<std::int32_t>(unplaced_.size()))
    return false;
  for (std::int32_t b = 0; b < bin_count(); ++b) {
    std::int64_t load = 0;
    std::int32_t count = 0;
    for (std::int32_t i = head_[b]; i != kNone; i = next_[i]) {
      if (bin_[i] != b) return false;
      load += size_[i];
      ++count;
    }
    if (load != load_[b] || count != count_[b] || load > room_[b]) return false;
  }
  return true;
}

}  // namespace binpack
