#include <algorithm>

#include "draw/picture_parts.h"

namespace binpack::draw {

PackingTally::PackingTally(const std::vector<std::int32_t>& capacities,
                           const std::vector<std::int32_t>& sizes,
                           const std::vector<std::int32_t>& bins)
    : capacities(capacities),
      sizes(sizes),
      fill(capacities.size(), 0),
      bin_start(capacities.size() + 1, 0) {
  for (const std::int32_t capacity : capacities) {
    capacity_total += capacity;
    tallest = std::max(tallest, capacity);
  }
  for (std::size_t item = 0; item < sizes.size(); ++item) {
    if (bins[item] < 0) {
      dropped.push_back(item);
      dropped_total += sizes[item];
      tallest = std::max(tallest, sizes[item]);  // a dropped item may be larger than every bin
    } else {
      const auto bin = static_cast<std::size_t>(bins[item]);
      fill[bin] += sizes[item];
      packed_total += sizes[item];
      ++bin_start[bin + 1];
    }
  }
  for (std::size_t bin = 0; bin < capacities.size(); ++bin) bin_start[bin + 1] += bin_start[bin];
  by_bin.resize(bin_start.back());
  std::vector<std::size_t> next(bin_start.begin(), bin_start.end() - 1);
  for (std::size_t item = 0; item < sizes.size(); ++item) {
    if (bins[item] >= 0) by_bin[next[static_cast<std::size_t>(bins[item])]++] = item;
  }
}

}  // namespace binpack::draw
