#include "support/random_draws.h"

#include <algorithm>
#include <utility>

namespace binpack::testing {

std::int32_t uniform(Random& random, std::int32_t low, std::int32_t high) {
  // Rejection keeps every value equally likely: draws from the top, incomplete stretch of the
  // 64-bit range are thrown away.
  const std::uint64_t span = static_cast<std::uint64_t>(std::int64_t{high} - low) + 1;
  const std::uint64_t limit = Random::max() - Random::max() % span;
  std::uint64_t draw = random();
  while (draw >= limit) draw = random();
  return static_cast<std::int32_t>(low + static_cast<std::int64_t>(draw % span));
}

void shuffle(std::vector<std::int32_t>& values, Random& random) {
  for (std::size_t i = values.size(); i > 1; --i) {
    const auto j = static_cast<std::size_t>(uniform(random, 0, static_cast<std::int32_t>(i) - 1));
    std::swap(values[i - 1], values[j]);
  }
}

Instance cut_bins(std::vector<std::int32_t> capacity, std::int32_t piece_low,
                  std::int32_t piece_high, std::int64_t slack, Random& random) {
  Instance in;
  in.capacity = std::move(capacity);
  for (const std::int32_t room : in.capacity) {
    std::int32_t left = room;
    while (left > 0) {
      const std::int32_t piece =
          left <= piece_low ? left : uniform(random, piece_low, std::min(left, piece_high));
      in.size.push_back(piece);
      left -= piece;
    }
  }
  // Units off random pieces; a piece of 1 is passed over, and the loop ends once every piece is 1.
  std::int64_t spare = 0;
  for (const std::int32_t size : in.size) spare += size - 1;
  for (std::int64_t taken = 0; taken < std::min(slack, spare);) {
    auto& piece = in.size[static_cast<std::size_t>(
        uniform(random, 0, static_cast<std::int32_t>(in.size.size()) - 1))];
    if (piece == 1) continue;
    const std::int32_t off = static_cast<std::int32_t>(
        std::min<std::int64_t>({std::min(slack, spare) - taken, piece - 1, 1 + piece / 16}));
    piece -= off;
    taken += off;
  }
  shuffle(in.size, random);
  return in;
}

}  // namespace binpack::testing
