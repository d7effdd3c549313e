// The exact completion test against a plain search that tries every room for every item. Its
// verdicts may only be `unknown` when it runs out of steps; with steps to spare they must be the
// plain search's. The families are built so that fillings of a room are often dominated: sizes a
// unit or two apart, rooms of unequal sizes and a few units of slack, where passing over a
// filling that should have been tried turns a fit into a wrong "does not fit".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

#include "instance_families.h"
#include "solver/bounds/completion_oracle.h"

namespace binpack {
namespace {

using testing::Random;
using testing::uniform;

struct Question {
  std::vector<std::int32_t> sizes;  // non-increasing
  std::vector<std::int32_t> rooms;
};

// Every item into every room with space for it, largest item first.
bool plain_fits(const std::vector<std::int32_t>& sizes, std::vector<std::int32_t>& rooms,
                std::size_t next) {
  if (next == sizes.size()) return true;
  for (std::size_t r = 0; r < rooms.size(); ++r) {
    if (rooms[r] < sizes[next]) continue;
    rooms[r] -= sizes[next];
    const bool fits = plain_fits(sizes, rooms, next + 1);
    rooms[r] += sizes[next];
    if (fits) return true;
  }
  return false;
}

// Rooms filled by pieces of about one size, then a little slack taken off or added on.
Question near_equal_pieces(Random& random) {
  Question q;
  const std::int32_t base = uniform(random, 4, 9);
  for (std::int32_t r = uniform(random, 3, 5); r > 0; --r) {
    std::int32_t room = 0;
    for (std::int32_t k = uniform(random, 1, 3); k > 0; --k) {
      const std::int32_t piece = base + uniform(random, -1, 1);
      q.sizes.push_back(piece);
      room += piece;
    }
    q.rooms.push_back(room);
  }
  // Nudge some pieces so that some questions fit only by swapping near-equal items, and others
  // do not fit at all, and give back a few units of slack.
  for (std::int32_t k = uniform(random, 0, 3); k > 0; --k) {
    q.sizes[static_cast<std::size_t>(
        uniform(random, 0, static_cast<std::int32_t>(q.sizes.size()) - 1))] +=
        uniform(random, -1, 1);
  }
  for (std::int32_t k = uniform(random, 0, 3); k > 0; --k) {
    q.rooms[static_cast<std::size_t>(
        uniform(random, 0, static_cast<std::int32_t>(q.rooms.size()) - 1))] += 1;
  }
  std::sort(q.sizes.begin(), q.sizes.end(), std::greater<>());
  q.sizes.resize(std::min<std::size_t>(q.sizes.size(), 11));
  return q;
}

// Items of two or three sizes far apart and a room or two for the small ones' spill: the slack a
// large item leaves may be taken by small ones, which is the other way a filling is dominated,
// and the small rooms may end up too small for anything that is left.
Question large_and_small(Random& random) {
  Question q;
  const std::int32_t large = uniform(random, 8, 12);
  const std::int32_t small = uniform(random, 1, 3);
  for (std::int32_t r = uniform(random, 1, 4); r > 0; --r) {
    q.rooms.push_back(large + uniform(random, 0, 2 * small + 1));
    q.sizes.push_back(large - uniform(random, 0, 1));
  }
  for (std::int32_t k = uniform(random, 1, 2); k > 0; --k) {
    q.rooms.push_back(uniform(random, small, 3 * small));
  }
  for (std::int32_t k = uniform(random, 1, 5); k > 0; --k) {
    q.sizes.push_back(small + uniform(random, 0, 1));
  }
  std::sort(q.sizes.begin(), q.sizes.end(), std::greater<>());
  return q;
}

struct OracleFamily {
  const char* name;
  Question (*make)(Random&);
  std::uint64_t seed;
  // Every value times this, plus a little noise so that the sizes share no common factor:
  // reachable totals then outgrow bit rows and are kept as lists.
  std::int32_t scale = 1;
};

void scale_up(Question& q, std::int32_t scale, Random& random) {
  if (scale == 1) return;
  for (std::int32_t& size : q.sizes) size = size * scale + uniform(random, 0, 9);
  for (std::int32_t& room : q.rooms) room = room * scale + uniform(random, 0, 20);
  std::sort(q.sizes.begin(), q.sizes.end(), std::greater<>());
}

void PrintTo(const OracleFamily& family, std::ostream* out) {
  *out << family.name;
}

class CompletionOracleFamilies : public ::testing::TestWithParam<OracleFamily> {};

TEST_P(CompletionOracleFamilies, AgreesWithPlainSearchAndPassesOverDominatedFillings) {
  constexpr int QUESTIONS = 3000;
  constexpr std::int64_t PLENTY = std::int64_t{1} << 40;
  Random random(GetParam().seed);
  CompletionOracle oracle;
  int fit = 0;
  for (int i = 0; i < QUESTIONS; ++i) {
    Question q = GetParam().make(random);
    scale_up(q, GetParam().scale, random);
    // The oracle wants every room to take at least the smallest item.
    std::erase_if(q.rooms, [&](std::int32_t room) { return room < q.sizes.back(); });
    if (q.rooms.empty()) continue;
    std::vector<std::int32_t> rooms = q.rooms;
    const bool expected = plain_fits(q.sizes, rooms, 0);
    const auto verdict =
        oracle.decide(q.sizes.data(), static_cast<std::int32_t>(q.sizes.size()), q.rooms.data(),
                      static_cast<std::int32_t>(q.rooms.size()), PLENTY);
    ASSERT_EQ(verdict,
              expected ? CompletionOracle::Verdict::fits : CompletionOracle::Verdict::does_not_fit)
        << "question " << i;
    fit += expected ? 1 : 0;
  }
  // Both answers must be common, or the family tests only one side.
  EXPECT_GT(fit, QUESTIONS / 10);
  EXPECT_LT(fit, QUESTIONS - QUESTIONS / 10);
  EXPECT_GT(oracle.dominated_fillings(), std::uint64_t{QUESTIONS / 10});
}

INSTANTIATE_TEST_SUITE_P(Each, CompletionOracleFamilies,
                         ::testing::Values(OracleFamily{"near_equal_pieces", near_equal_pieces,
                                                        0xd0a1},
                                           OracleFamily{"large_and_small", large_and_small,
                                                        0xd0a2},
                                           OracleFamily{"near_equal_pieces_in_millions",
                                                        near_equal_pieces, 0xd0a3, 1'000'000},
                                           OracleFamily{"large_and_small_in_millions",
                                                        large_and_small, 0xd0a4, 1'000'000}),
                         [](const auto& info) { return std::string(info.param.name); });

// Out of steps, a question that fits must be `unknown`, never `does_not_fit`.
TEST(CompletionOracle, OutOfStepsSaysUnknown) {
  const std::vector<std::int32_t> sizes = {5, 4, 3, 3};
  const std::vector<std::int32_t> rooms = {3, 3, 9};
  CompletionOracle oracle;
  EXPECT_EQ(oracle.decide(sizes.data(), 4, rooms.data(), 3, 1000), CompletionOracle::Verdict::fits);
  EXPECT_EQ(oracle.decide(sizes.data(), 4, rooms.data(), 3, 1),
            CompletionOracle::Verdict::unknown);
}

}  // namespace
}  // namespace binpack
