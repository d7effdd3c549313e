#include "instance_families.h"

#include <algorithm>
#include <climits>

namespace binpack::testing {

namespace {

using oracle::Instance;

std::int32_t uniform(Random& random, std::int32_t low, std::int32_t high) {
  return std::uniform_int_distribution<std::int32_t>(low, high)(random);
}

std::vector<std::int32_t> values(Random& random, std::int32_t count, std::int32_t low,
                                 std::int32_t high) {
  std::vector<std::int32_t> out(static_cast<std::size_t>(count));
  for (auto& v : out) v = uniform(random, low, high);
  return out;
}

// Bins cut into pieces that fill them exactly, shuffled, sometimes with a piece too many: the
// search has to find the one packing that leaves no room.
Instance tight_fit(Random& random) {
  Instance in;
  in.capacity = values(random, uniform(random, 2, 4), 4, 20);
  for (const std::int32_t c : in.capacity) {
    std::int32_t left = c;
    while (left > 0 && in.size.size() < 11) {
      const std::int32_t piece = uniform(random, 1, std::min(left, 9));
      in.size.push_back(piece);
      left -= piece;
    }
  }
  if (uniform(random, 0, 2) == 0) in.size.push_back(uniform(random, 1, 6));
  std::shuffle(in.size.begin(), in.size.end(), random);
  return in;
}

Instance equal_bins(Random& random) {
  Instance in;
  in.capacity.assign(static_cast<std::size_t>(uniform(random, 2, 4)), uniform(random, 5, 15));
  in.size = values(random, uniform(random, 3, 10), 1, 10);
  return in;
}

// Few distinct sizes: ties in the ordering and many equal rooms in the search.
Instance repeated_sizes(Random& random) {
  Instance in;
  in.capacity = values(random, uniform(random, 1, 4), 3, 12);
  const std::vector<std::int32_t> palette = values(random, uniform(random, 1, 3), 1, 7);
  for (std::int32_t i = uniform(random, 2, 11); i > 0; --i) {
    in.size.push_back(palette[static_cast<std::size_t>(uniform(random, 0, static_cast<std::int32_t>(palette.size()) - 1))]);
  }
  return in;
}

Instance items_larger_than_bins(Random& random) {
  Instance in;
  in.capacity = values(random, uniform(random, 1, 4), 2, 10);
  const std::int32_t largest = *std::max_element(in.capacity.begin(), in.capacity.end());
  in.size = values(random, uniform(random, 2, 9), 1, largest + 5);
  return in;
}

// Far more item size than room: most attempts fail and the dropped items reshuffle the order.
Instance many_drops(Random& random) {
  Instance in;
  in.capacity = values(random, uniform(random, 1, 3), 3, 10);
  in.size = values(random, uniform(random, 6, 12), 1, 8);
  return in;
}

Instance one_bin(Random& random) {
  Instance in;
  in.capacity = {uniform(random, 1, 30)};
  in.size = values(random, uniform(random, 1, 12), 1, 12);
  return in;
}

Instance many_bins_few_items(Random& random) {
  Instance in;
  in.capacity = values(random, uniform(random, 5, 12), 1, 9);
  in.size = values(random, uniform(random, 1, 6), 1, 10);
  return in;
}

// Unequal bins whose total is within a unit or two of the total size: the bounds and the memo
// carry the proofs here.
Instance near_capacity(Random& random) {
  Instance in;
  in.capacity = values(random, uniform(random, 2, 4), 6, 25);
  std::int64_t room = 0;
  for (const std::int32_t c : in.capacity) room += c;
  std::int64_t total = 0;
  while (in.size.size() < 12) {
    const std::int32_t size = uniform(random, 2, 12);
    if (total + size > room + uniform(random, 0, 2)) break;
    in.size.push_back(size);
    total += size;
  }
  if (in.size.empty()) in.size.push_back(1);
  return in;
}

// Values near the top of the 32-bit range, where sums overflow 32 bits.
Instance huge_values(Random& random) {
  Instance in;
  const std::int32_t top = INT_MAX;
  for (std::int32_t b = uniform(random, 1, 3); b > 0; --b) {
    in.capacity.push_back(top - uniform(random, 0, 3));
  }
  for (std::int32_t i = uniform(random, 1, 8); i > 0; --i) {
    in.size.push_back(uniform(random, 0, 1) ? top - uniform(random, 0, 5) : uniform(random, 1, 3));
  }
  return in;
}

// Long runs of items that each need most of a bin, next to small fillers.
Instance big_and_small(Random& random) {
  Instance in;
  in.capacity.assign(static_cast<std::size_t>(uniform(random, 2, 4)), 20);
  for (std::int32_t i = uniform(random, 3, 10); i > 0; --i) {
    in.size.push_back(uniform(random, 0, 2) ? uniform(random, 11, 18) : uniform(random, 1, 5));
  }
  return in;
}

// More bins than the failure memo takes, most of them too small for any item, so the search
// runs on the room tree and the bounds that gather the usable rooms.
Instance over_a_thousand_bins(Random& random) {
  Instance in;
  in.capacity = values(random, uniform(random, 1025, 1040), 1, 2);
  for (std::int32_t k = uniform(random, 2, 4); k > 0; --k) {
    in.capacity[static_cast<std::size_t>(uniform(random, 0, 1024))] = uniform(random, 4, 16);
  }
  in.size = values(random, uniform(random, 2, 7), 2, 9);
  return in;
}

}  // namespace

const std::vector<Family>& instance_families() {
  static const std::vector<Family> families = {
      {"tight_fit", tight_fit},
      {"equal_bins", equal_bins},
      {"repeated_sizes", repeated_sizes},
      {"items_larger_than_bins", items_larger_than_bins},
      {"many_drops", many_drops},
      {"one_bin", one_bin},
      {"many_bins_few_items", many_bins_few_items},
      {"near_capacity", near_capacity},
      {"huge_values", huge_values},
      {"big_and_small", big_and_small},
      {"over_a_thousand_bins", over_a_thousand_bins},
  };
  return families;
}

}  // namespace binpack::testing
