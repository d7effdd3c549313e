#include "instance_families.h"

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>
#include <utility>

namespace binpack::testing {

namespace {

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
  shuffle(in.size, random);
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
    in.size.push_back(palette[static_cast<std::size_t>(
        uniform(random, 0, static_cast<std::int32_t>(palette.size()) - 1))]);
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

// A small instance blown up: every value k times a small base value plus noise far below k, so
// the structure of the base survives but no two values are alike and sums run far past 32 bits.
// With `scale` 0, k is the largest that keeps the largest value within 2^31-1.
Instance noisy_multiples(Random& random, std::int32_t scale) {
  constexpr std::int32_t LARGEST_BASE = 20;
  Instance base;
  base.capacity = values(random, uniform(random, 1, 4), 5, LARGEST_BASE);
  base.size = values(random, uniform(random, 3, 10), 1, 12);
  std::int32_t largest = 0;
  for (const auto* list : {&base.capacity, &base.size}) {
    largest = std::max(largest, *std::max_element(list->begin(), list->end()));
  }
  const std::int32_t k = scale != 0 ? scale : INT_MAX / (largest + 1);
  const std::int32_t noise = std::max(1, k / 1000);
  Instance in;
  for (const std::int32_t c : base.capacity)
    in.capacity.push_back(k * c + uniform(random, 0, noise));
  for (const std::int32_t s : base.size) in.size.push_back(k * s + uniform(random, 0, noise));
  return in;
}

Instance noisy_multiples_of_1e4(Random& random) {
  return noisy_multiples(random, 10'000);
}
Instance noisy_multiples_of_1e6(Random& random) {
  return noisy_multiples(random, 1'000'000);
}
Instance noisy_multiples_of_1e8(Random& random) {
  return noisy_multiples(random, 100'000'000);
}
Instance noisy_multiples_near_2_31(Random& random) {
  return noisy_multiples(random, 0);
}

// Bins cut into pieces that fill every one of them exactly.
Instance cut_into_pieces(Random& random) {
  Instance in;
  in.capacity = values(random, uniform(random, 2, 4), 6, 30);
  for (const std::int32_t c : in.capacity) {
    std::int32_t left = c;
    const std::int32_t largest_piece = std::max(1, c / 2);
    while (left > 0) {
      const std::int32_t piece = left <= largest_piece ? left : uniform(random, 1, largest_piece);
      in.size.push_back(piece);
      left -= piece;
    }
  }
  shuffle(in.size, random);
  return in;
}

// Every bin filled exactly by some packing of all the items; the search has to find one.
Instance perfect_packing(Random& random) {
  Instance in = cut_into_pieces(random);
  while (in.size.size() > 12) in = cut_into_pieces(random);
  return in;
}

// A perfect packing with one piece a unit larger: the items exceed the total capacity by one, so
// at least one must go, and the search must prove that no packing of all of them exists.
Instance one_unit_over(Random& random) {
  Instance in;
  do {
    in = cut_into_pieces(random);
  } while (in.size.size() > 11);
  in.size[static_cast<std::size_t>(
      uniform(random, 0, static_cast<std::int32_t>(in.size.size()) - 1))] += 1;
  return in;
}

// Bins of 1000 each filled exactly by three sizes between 250 and 500: every bin must take
// exactly three items, and most groupings of three miss the total.
Instance triplets(Random& random) {
  Instance in;
  const std::int32_t bins = uniform(random, 2, 4);
  in.capacity.assign(static_cast<std::size_t>(bins), 1000);
  for (std::int32_t b = 0; b < bins; ++b) {
    const std::int32_t first = uniform(random, 250, 500);
    const std::int32_t second =
        uniform(random, std::max(250, 500 - first), std::min(500, 750 - first));
    in.size.insert(in.size.end(), {first, second, 1000 - first - second});
  }
  shuffle(in.size, random);
  return in;
}

// The 15 edges of the Petersen graph as items: each vertex weighs its own power of 4 (times a
// common factor), an edge the sum of its ends' weights, and each of three bins the weight of
// every vertex once. A bin is filled exactly only by a perfect matching, since no vertex meets
// more than three edges and so no digit carries. The LP relaxation fills the bins with the six
// perfect matchings, each half a time, but no three of them are disjoint: the LP bound is met and
// still one item must go. Sometimes an edge is left out, or a fourth bin takes one edge's weight,
// so that instances as tight for the LP that do fit come too.
Instance lp_gap(Random& random) {
  // Both ends of each edge: the outer cycle, the spokes, the inner pentagram.
  static constexpr std::array<std::size_t, 30> ENDS = {0, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0, 5, 1, 6, 2,
                                                       7, 3, 8, 4, 9, 5, 7, 7, 9, 9, 6, 6, 8, 8, 5};
  std::vector<std::int32_t> digit;
  for (std::int32_t v = 0; v < 10; ++v) digit.push_back(std::int32_t{1} << (2 * v));
  shuffle(digit, random);
  const std::int32_t factor = uniform(random, 1, 3);
  Instance in;
  std::int32_t capacity = 0;
  for (const std::int32_t d : digit) capacity += factor * d;
  in.capacity.assign(3, capacity);
  for (std::size_t e = 0; e < ENDS.size(); e += 2) {
    in.size.push_back(factor * (digit[ENDS[e]] + digit[ENDS[e + 1]]));
  }
  const auto edge = static_cast<std::size_t>(uniform(random, 0, 14));
  switch (uniform(random, 0, 2)) {
    case 1:
      in.size.erase(in.size.begin() + static_cast<std::ptrdiff_t>(edge));
      break;
    case 2:
      in.capacity.push_back(in.size[edge]);
      break;
    default:
      break;
  }
  shuffle(in.size, random);
  shuffle(in.capacity, random);
  return in;
}

// Items just over half a bin, with a few small ones: the total fits the capacity easily, but no
// bin takes two of the large items, so the optimum drops far more than the rounded-up continuous
// bound says.
Instance just_over_half(Random& random) {
  Instance in;
  const std::int32_t bins = uniform(random, 1, 4);
  const std::int32_t capacity = 2 * uniform(random, 5, 20);
  in.capacity.assign(static_cast<std::size_t>(bins), capacity);
  for (std::int32_t i = uniform(random, bins + 1, std::min(2 * bins + 1, 9)); i > 0; --i) {
    in.size.push_back(capacity / 2 + uniform(random, 1, 3));
  }
  for (std::int32_t i = uniform(random, 0, 3); i > 0; --i) in.size.push_back(uniform(random, 1, 4));
  shuffle(in.size, random);
  return in;
}

// Every item over half the largest bin, more items than bins, and bins of unequal capacity, some
// too small for any item: no bin takes two items, so the run drops down to one item per bin that
// fits one, most attempts ending at once at the whole prefix's check. That check keeps its sums
// across drops, which move the smallest item forward each time.
Instance over_half_unequal(Random& random) {
  Instance in;
  const std::int32_t largest = uniform(random, 10, 40);
  const std::int32_t bins = uniform(random, 1, 5);
  in.capacity.push_back(largest);
  for (std::int32_t b = 1; b < bins; ++b) {
    in.capacity.push_back(uniform(random, largest / 2 - 2, largest));
  }
  shuffle(in.capacity, random);
  for (std::int32_t i = uniform(random, bins + 1, 2 * bins + 3); i > 0; --i) {
    in.size.push_back(uniform(random, largest / 2 + 1, largest + 1));
  }
  return in;
}

// Bins cut into pieces larger than the rest, with a small gap left in each, then a few equal
// items as large as the gaps together or one less: by the total one fits, though in no single gap
// unless pieces move, and often they cannot. The attempt that drops one of them has searched to
// prove it; the next one is no smaller, so its attempt fails at the same place, and is known to
// without a search.
Instance equal_tail(Random& random) {
  Instance in;
  in.capacity = values(random, uniform(random, 2, 3), 8, 16);
  std::vector<std::int32_t> gap;
  for (std::size_t b = 0; b < in.capacity.size(); ++b) gap.push_back(uniform(random, 0, 2));
  std::int32_t gaps = 0;
  for (const std::int32_t g : gap) gaps += g;
  const std::int32_t tail = std::max(1, gaps - uniform(random, 0, 1));
  for (std::size_t b = 0; b < in.capacity.size(); ++b) {
    std::int32_t left = in.capacity[b] - gap[b];
    while (left > 0 && in.size.size() < 7) {
      const std::int32_t piece = uniform(random, std::min(left, tail + 1), std::min(left, 8));
      in.size.push_back(piece);
      left -= piece;
    }
  }
  for (std::int32_t i = uniform(random, 2, 4); i > 0; --i) in.size.push_back(tail);
  shuffle(in.size, random);
  return in;
}

// Items added to unequal bins until their total is 0.1-5% over the capacity, at least a unit:
// the total rarely decides an attempt, and the failure lies near the longest prefix it allows.
Instance barely_over(Random& random) {
  Instance in;
  in.capacity = values(random, uniform(random, 2, 4), 10, 40);
  std::int64_t room = 0;
  for (const std::int32_t c : in.capacity) room += c;
  const std::int64_t target =
      room + std::max<std::int64_t>(1, room * uniform(random, 1, 50) / 1000);
  std::int64_t total = 0;
  while (total < target && in.size.size() < 13) {
    const std::int32_t size = uniform(random, 1, 12);
    in.size.push_back(size);
    total += size;
  }
  return in;
}

// Equal bins holding about a third of the items' total: most attempts drop an item, and the
// last items grow from one drop to the next.
Instance heavily_over(Random& random) {
  Instance in;
  in.size = values(random, uniform(random, 8, 16), 1, 10);
  std::int64_t total = 0;
  for (const std::int32_t s : in.size) total += s;
  const auto bins = uniform(random, 2, 3);
  in.capacity.assign(static_cast<std::size_t>(bins),
                     static_cast<std::int32_t>(std::max<std::int64_t>(1, total / 3 / bins)));
  return in;
}

// Equal bins cut exactly into pieces, shuffled, sometimes with one piece a unit larger: a tight
// fit where every room of equal worth is the same question.
Instance equal_bins_tight(Random& random) {
  Instance in;
  const std::int32_t capacity = uniform(random, 8, 20);
  in.capacity.assign(static_cast<std::size_t>(uniform(random, 2, 4)), capacity);
  for (std::size_t b = 0; b < in.capacity.size(); ++b) {
    std::int32_t left = capacity;
    while (left > 0) {
      const std::int32_t piece = uniform(random, 1, std::min(left, capacity / 2 + 1));
      in.size.push_back(piece);
      left -= piece;
    }
  }
  while (in.size.size() > 12) in.size.pop_back();
  if (uniform(random, 0, 1) == 0) in.size[0] += 1;
  shuffle(in.size, random);
  return in;
}

// Disks of up to 10^9 bytes and files of a few bytes up to most of a disk, drawn on a log
// scale, 1-5% more bytes than room: values in bytes, where no table over rooms helps.
Instance disks_in_bytes(Random& random) {
  Instance in;
  in.capacity = values(random, uniform(random, 2, 4), 250'000'000, 1'000'000'000);
  std::int64_t room = 0;
  for (const std::int32_t c : in.capacity) room += c;
  const std::int64_t target = room + room * uniform(random, 10, 50) / 1000;
  std::int64_t total = 0;
  while (total < target && in.size.size() < 12) {
    const std::int32_t digits = uniform(random, 3, 9);
    std::int32_t size = uniform(random, 1, 9);
    for (std::int32_t d = 1; d < digits; ++d) size = size * 10 + uniform(random, 0, 9);
    size = std::min(size, 900'000'000);
    in.size.push_back(size);
    total += size;
  }
  return in;
}

}  // namespace

const std::vector<Family>& instance_families() {
  // Values that run up to 2^31-1 leave the tool's bounds little to work with; their instances
  // take many times longer than the others.
  static const std::vector<Family> families = {
      {"tight_fit", 0x7167f17, 1, tight_fit},
      {"equal_bins", 0xe9a1b125, 1, equal_bins},
      {"repeated_sizes", 0x4e9ea7ed, 1, repeated_sizes},
      {"items_larger_than_bins", 0x1a49e4, 1, items_larger_than_bins},
      {"many_drops", 0xd409500, 1, many_drops},
      {"one_bin", 0x0e1b1, 1, one_bin},
      {"many_bins_few_items", 0xb1a5f3, 1, many_bins_few_items},
      {"near_capacity", 0xca9ac17, 1, near_capacity},
      {"huge_values", 0x2b1115, 1, huge_values},
      {"big_and_small", 0xb195a11, 1, big_and_small},
      {"over_a_thousand_bins", 0x1025b1, 6, over_a_thousand_bins},
      {"noisy_multiples_of_1e4", 0x1e4, 1, noisy_multiples_of_1e4},
      {"noisy_multiples_of_1e6", 0x1e6, 1, noisy_multiples_of_1e6},
      {"perfect_packing", 0x9e5fec7, 1, perfect_packing},
      {"one_unit_over", 0x0e0e1, 1, one_unit_over},
      {"triplets", 0x3e3e3, 1, triplets},
      {"lp_gap", 0x1f9a9, 1, lp_gap},
      {"just_over_half", 0x4a1f, 1, just_over_half},
      {"over_half_unequal", 0x0a1f2, 1, over_half_unequal},
      {"equal_tail", 0xe9a17a11, 1, equal_tail},
      {"barely_over", 0xba5e1e, 1, barely_over},
      {"heavily_over", 0x4ea71, 1, heavily_over},
      {"equal_bins_tight", 0xe9b71, 1, equal_bins_tight},
      {"disks_in_bytes", 0xd15c5, 1, disks_in_bytes},
  };
  return families;
}

const Family& family_named(const std::string& name) {
  for (const Family& family : instance_families()) {
    if (family.name == name) return family;
  }
  throw std::out_of_range("no instance family named " + name);
}

const std::vector<Family>& large_value_families() {
  static const std::vector<Family> families = {
      {"noisy_multiples_of_1e8", 0x1e8, 1, noisy_multiples_of_1e8, true},
      {"noisy_multiples_near_2_31", 0x2311, 1, noisy_multiples_near_2_31, true},
  };
  return families;
}

Random FamilyChunk::random() const {
  // The golden-ratio step keeps the seeds of neighbouring pieces far apart.
  return Random(family->seed + 0x9e3779b97f4a7c15u * static_cast<std::uint64_t>(index));
}

std::vector<FamilyChunk> family_chunks(std::int32_t pieces, bool large) {
  std::vector<FamilyChunk> chunks;
  for (const Family& family : large ? large_value_families() : instance_families()) {
    const std::int32_t count = pieces * family.cost;
    for (std::int32_t index = 0; index < count; ++index) chunks.push_back({&family, index, count});
  }
  return chunks;
}

std::int32_t instances_in(const FamilyChunk& chunk, std::int32_t per_family) {
  return per_family / chunk.count + (chunk.index < per_family % chunk.count ? 1 : 0);
}

}  // namespace binpack::testing
