// The pieces behind the LP refuters, each against exhaustive enumeration: the knapsack is exact
// (or bounds from above when its work runs out, or counts coarsely), every proof of the pattern LP
// holds against the literal reference, and no room's worth under the LP's weights falls below the
// heaviest selection it holds. A worth or knapsack that fell short, or a proof that was wrong,
// would cut a subtree that holds the answer.
#include "solver/lp/pattern_lp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "instance_families.h"
#include "oracle/literal_search.h"
#include "solver/base/knobs.h"
#include "solver/bounds/lp_question.h"
#include "solver/knapsack/held_memo.h"
#include "solver/knapsack/knapsack.h"
#include "solver/knapsack/knapsack_ceiling.h"
#include "solver/knapsack/knapsack_table.h"
#include "solver/lp/pattern_weights.h"

namespace binpack {
namespace {

using testing::Instance;
using testing::Random;
using testing::uniform;

// The heaviest selection of `items` (sizes with weights) whose total is at most `room`.
std::int64_t best_selection(const std::vector<std::int64_t>& size,
                            const std::vector<std::int64_t>& weight, std::int64_t room) {
  std::int64_t best = 0;
  const std::size_t n = size.size();
  for (std::uint32_t mask = 0; mask < (1u << n); ++mask) {
    std::int64_t total = 0;
    std::int64_t gained = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if ((mask >> i) & 1) {
        total += size[i];
        gained += weight[i];
      }
    }
    if (total <= room) best = std::max(best, gained);
  }
  return best;
}

// Whether `take` is a selection of the classes that `room` holds and that weighs `weight`.
::testing::AssertionResult is_selection(const std::vector<KnapsackClass>& classes,
                                        const std::vector<std::int32_t>& take, std::int64_t room,
                                        std::int64_t weight) {
  if (take.size() != classes.size()) {
    return ::testing::AssertionFailure() << take.size() << " counts for " << classes.size();
  }
  std::int64_t held = 0;
  std::int64_t taken = 0;
  for (std::size_t c = 0; c < classes.size(); ++c) {
    if (take[c] < 0 || take[c] > classes[c].count) {
      return ::testing::AssertionFailure() << "class " << c << " taken " << take[c] << " times";
    }
    held += take[c] * classes[c].size;
    taken += take[c] * classes[c].weight;
  }
  if (held > room) return ::testing::AssertionFailure() << held << " in a room of " << room;
  if (taken != weight) return ::testing::AssertionFailure() << "weighs " << taken;
  return ::testing::AssertionSuccess();
}

TEST(Knapsack, ExactAndBoundsFromAboveWhenOutOfSteps) {
  Random random(0x6e5ac);
  Knapsack knapsack;
  for (int round = 0; round < 2000; ++round) {
    std::vector<KnapsackClass> classes;
    std::vector<std::int64_t> size;
    std::vector<std::int64_t> weight;
    // Every fourth round weighs each item by its size, as the LP's weights come to near its
    // optimum: the fractional bound then fills every room exactly, and the heaviest single item
    // that fits what is left does the pruning.
    const bool proportional = round % 4 == 0;
    for (int c = uniform(random, 1, 5); c > 0; --c) {
      const std::int32_t item_size = uniform(random, 1, 20);
      const KnapsackClass k{item_size, uniform(random, 0, 3),
                            proportional ? 3 * item_size : uniform(random, 0, 50)};
      classes.push_back(k);
      size.insert(size.end(), static_cast<std::size_t>(k.count), k.size);
      weight.insert(weight.end(), static_cast<std::size_t>(k.count), k.weight);
    }
    const std::int64_t room = uniform(random, 0, 60);
    const std::int64_t expected = best_selection(size, weight, room);

    std::vector<std::int32_t> take;
    const Knapsack::Best best = knapsack.best(classes, room, 1 << 20, &take);
    ASSERT_TRUE(best.exact);
    ASSERT_EQ(best.weight, expected) << "round " << round;
    EXPECT_EQ(best.found, expected) << "round " << round;
    EXPECT_TRUE(is_selection(classes, take, room, expected));

    // Cut short, the answer bounds the best from above, and the selection found, which is what
    // `take` holds, from below: the LP searches again only where the two leave a proof open.
    const Knapsack::Best cut_short = knapsack.best(classes, room, 2, &take);
    EXPECT_GE(cut_short.weight, expected) << "round " << round;
    EXPECT_LE(cut_short.found, expected) << "round " << round;
    EXPECT_TRUE(is_selection(classes, take, room, cut_short.found)) << "round " << round;
    if (cut_short.exact) {
      EXPECT_EQ(cut_short.weight, expected);
      EXPECT_EQ(cut_short.found, expected);
    }

    // The bounds without a search hold the best between them, and the answer cut short too.
    knapsack.prepare(classes);
    const Knapsack::Bounds bounds = knapsack.bounds(room);
    EXPECT_LE(bounds.lower, expected) << "round " << round;
    EXPECT_GE(bounds.upper, cut_short.weight) << "round " << round;
    // Prepared once, as a pricing round does for all its rooms, the search answers the same and
    // names its selection by the classes as given.
    const Knapsack::Best prepared = knapsack.best_prepared(room, 1 << 20, &take);
    EXPECT_EQ(prepared.weight, expected) << "round " << round;
    EXPECT_TRUE(is_selection(classes, take, room, expected)) << "round " << round;

    // The table answers every room up to the largest at once, each exactly.
    KnapsackTable table;
    ASSERT_TRUE(table.build(classes, room, 1 << 20));
    for (std::int64_t r = 0; r <= room; ++r) {
      const std::int64_t best_r = best_selection(size, weight, r);
      ASSERT_EQ(table.best(r, &take), best_r) << "round " << round;
      EXPECT_TRUE(is_selection(classes, take, r, best_r));
    }

    // The coarse table: exact at this magnitude, where a grain is one unit. Magnified, with every
    // size s made k s + 1 and every room r made k r + 15 (no selection has more than 15 items),
    // each selection still fits where it did and no other does, and the grains lost in rounding
    // are too few to let one in: exact again. Sizes far below a grain take no room in it.
    KnapsackCeiling ceiling;
    ASSERT_TRUE(ceiling.build(classes, room, 1 << 20));
    constexpr std::int64_t k = std::int64_t{4096} * 1000;
    std::vector<KnapsackClass> magnified = classes;
    for (KnapsackClass& c : magnified) c.size = k * c.size + 1;
    KnapsackCeiling coarse;
    ASSERT_TRUE(coarse.build(magnified, k * room + 15, 1 << 20));
    KnapsackCeiling tiny;
    ASSERT_TRUE(tiny.build(classes, k * room, 1 << 20));
    for (std::int64_t r = 0; r <= room; ++r) {
      const std::int64_t best_r = best_selection(size, weight, r);
      EXPECT_EQ(ceiling.upper(r), best_r) << "round " << round;
      EXPECT_EQ(coarse.upper(k * r + 15), best_r) << "round " << round << " room " << r;
      EXPECT_GE(tiny.upper(k * r), best_selection(size, weight, k * r)) << "round " << round;
    }
  }
}

// The heaviest selection taking at most `count` of each class, by trying every number of each.
std::int64_t best_by_counts(const std::vector<KnapsackClass>& classes, std::size_t from,
                            std::int64_t room) {
  if (from == classes.size()) return 0;
  std::int64_t best = 0;
  const KnapsackClass& k = classes[from];
  for (std::int64_t n = 0; n <= k.count && n * k.size <= room; ++n) {
    best = std::max(best, n * k.weight + best_by_counts(classes, from + 1, room - n * k.size));
  }
  return best;
}

// The heaviest selection taking at most `count` of each class, by dynamic programming over the
// rooms: for the many classes that enumeration cannot reach.
std::int64_t best_by_rooms(const std::vector<KnapsackClass>& classes, std::int64_t room) {
  std::vector<std::int64_t> best(static_cast<std::size_t>(room) + 1, 0);
  for (const KnapsackClass& k : classes) {
    for (std::int32_t n = 0; n < k.count; ++n) {
      for (std::int64_t r = room; r >= k.size; --r) {
        const auto at = static_cast<std::size_t>(r);
        best[at] = std::max(best[at], best[at - static_cast<std::size_t>(k.size)] + k.weight);
      }
    }
  }
  return best.back();
}

// Some hundred distinct sizes, as disks counted in bytes give, with weights near their sizes as
// the LP's come to be: deep in the search only one item fits what is left of the room, and the
// heaviest that fits is then looked for among many, largest first, and among the last 64 by
// their index once a search has asked often (some hundreds of searches here build it). Some
// weights are pushed off their sizes, so the largest that fits is not always the heaviest, and
// some tie.
TEST(Knapsack, ManyClassesWhereOnlyOneItemFitsTheRest) {
  Random random(0x5c1a55);
  Knapsack knapsack;
  std::vector<std::int32_t> take;
  for (int round = 0; round < 300; ++round) {
    std::vector<KnapsackClass> classes;
    std::vector<std::int64_t> sizes;
    for (int c = uniform(random, 65, 140); c > 0; --c) sizes.push_back(uniform(random, 1, 1000));
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    for (const std::int64_t size : sizes) {
      const std::int32_t noise =
          round % 3 == 0 ? uniform(random, -2, 2) : uniform(random, -300, 50);
      classes.push_back({size, uniform(random, 0, 2), std::max<std::int64_t>(0, size + noise)});
    }
    for (int ask = 0; ask < 4; ++ask) {
      const std::int64_t room = uniform(random, 1, 2000);
      const std::int64_t expected = best_by_rooms(classes, room);
      const Knapsack::Best best = knapsack.best(classes, room, 1 << 22, &take);
      ASSERT_TRUE(best.exact) << "round " << round;
      ASSERT_EQ(best.weight, expected) << "round " << round << " room " << room;
      EXPECT_TRUE(is_selection(classes, take, room, expected)) << "round " << round;
    }
  }
}

// The weights of the LP's proofs come in a few steps (1, then 1/2, then 0, from the largest size
// down, and the like), so that many classes weigh the same. Of equal weights, a selection takes
// the smallest first: one that skips a smaller class of its weight for a larger one is no
// heavier than the one that takes the smaller, and the search leaves it out. With a hundred
// classes in a few weights, rooms of four to eight items are then settled within the steps of
// a pricing round's first look, where the search through every item of each weight ran out.
// The selection found is the one the search found before: of equal weights, the smallest.
TEST(Knapsack, ClassesOfEqualWeightTakenSmallestFirst) {
  Random random(0x7e1ab5);
  Knapsack knapsack;
  std::vector<std::int32_t> take;
  for (int round = 0; round < 200; ++round) {
    std::vector<std::int64_t> sizes;
    for (int c = uniform(random, 60, 140); c > 0; --c) sizes.push_back(uniform(random, 300, 1000));
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    // Steps of weight up the sizes, and every third round a few classes off their step.
    std::vector<std::int64_t> steps;
    for (int s = uniform(random, 2, 8); s > 0; --s) steps.push_back(uniform(random, 300, 1000));
    std::sort(steps.begin(), steps.end());
    std::vector<KnapsackClass> classes;
    for (const std::int64_t size : sizes) {
      std::int64_t weight = 1;
      for (const std::int64_t step : steps) weight += size >= step ? 1 : 0;
      if (round % 3 == 0 && uniform(random, 0, 9) == 0) weight += uniform(random, -1, 1);
      classes.push_back({size, uniform(random, 0, 2), 1000 * weight});
    }
    for (int ask = 0; ask < 4; ++ask) {
      const std::int64_t room = uniform(random, 1200, 2800);
      const std::int64_t expected = best_by_rooms(classes, room);
      const Knapsack::Best best = knapsack.best(classes, room, knobs::KNAPSACK_STEPS_FIRST, &take);
      ASSERT_TRUE(best.exact) << "round " << round << " room " << room;
      ASSERT_EQ(best.weight, expected) << "round " << round << " room " << room;
      ASSERT_TRUE(is_selection(classes, take, room, expected)) << "round " << round;
      for (std::size_t c = 0; c < classes.size(); ++c) {
        if (take[c] == 0) continue;
        for (std::size_t d = 0; d < c; ++d) {
          if (classes[d].weight != classes[c].weight) continue;
          EXPECT_EQ(take[d], classes[d].count)
              << "round " << round << ": size " << classes[c].size << " taken before "
              << classes[d].size << " of the same weight";
        }
      }
    }
  }
}

// The memo of what rooms hold, asked as the search asks it: down a path with fewer items at each
// step, back up to items it has seen, and over to items or weights it has never seen, as after a
// drop or a new proof. Whatever it answers from must still hold each room's best between the
// bounds, and the answers noted under the same items must be that best.
TEST(HeldMemo, BoundsHoldTheBestWhateverOrderTheChecksComeIn) {
  Random random(0x4e1d);
  HeldMemo memo;
  Knapsack knapsack;
  for (int round = 0; round < 200; ++round) {
    std::vector<KnapsackClass> items;
    for (std::int64_t size = 30; size > 0; size -= uniform(random, 1, 6)) {
      items.push_back({size, uniform(random, 0, 3), uniform(random, 0, 40)});
    }
    std::vector<std::vector<KnapsackClass>> path{items};
    for (int step = 0; step < 40; ++step) {
      const int move = uniform(random, 0, 9);
      if (move < 5) {  // down: one item fewer
        KnapsackClass& k = items[static_cast<std::size_t>(
            uniform(random, 0, static_cast<std::int32_t>(items.size()) - 1))];
        if (k.count > 0) --k.count;
        path.push_back(items);
      } else if (move < 8) {  // back up to a node above
        path.resize(
            static_cast<std::size_t>(uniform(random, 1, static_cast<std::int32_t>(path.size()))));
        items = path.back();
      } else if (move == 8) {  // the same items under another weight
        items[static_cast<std::size_t>(round) % items.size()].weight += 1;
        path.assign(1, items);
      } else {  // one item more than any node above had
        ++items.front().count;
        path.assign(1, items);
      }
      memo.look_at(items);
      knapsack.prepare(items);
      for (int ask = 0; ask < 6; ++ask) {
        const std::int64_t room = uniform(random, 0, 70);
        const std::int64_t best = best_by_counts(items, 0, room);
        const std::int64_t exact = memo.exact(room);
        if (exact >= 0) {
          ASSERT_EQ(exact, best) << "round " << round << " step " << step;
          continue;
        }
        Knapsack::Bounds bounds = knapsack.bounds(room);
        memo.bound_above(room, bounds);
        ASSERT_LE(bounds.lower, best) << "round " << round << " step " << step;
        ASSERT_GE(bounds.upper, best) << "round " << round << " step " << step;
        if (uniform(random, 0, 1) == 0) memo.note(room, best);
      }
    }
  }
}

// Classes that offer more items than a room holds, next to scarce ones: the table may take such
// a class any number of times, and must still respect the scarce classes' counts. One table
// serves every round, as one serves a whole search. A table that keeps no selections, only its
// last two layers, must answer the same weights, whether its pieces are odd or even in number.
TEST(KnapsackTable, PlentifulClassesBesideScarceOnes) {
  Random random(0x7ab1e);
  KnapsackTable table;
  KnapsackTable weights_only(KnapsackTable::Selections::dropped);
  std::vector<std::int32_t> take;
  for (int round = 0; round < 500; ++round) {
    std::vector<KnapsackClass> classes;
    for (int c = uniform(random, 1, 4); c > 0; --c) {
      const std::int64_t size = uniform(random, 1, 15);
      const std::int32_t count =
          uniform(random, 0, 1) == 0 ? uniform(random, 0, 2) : uniform(random, 3, 40);
      classes.push_back({size, count, uniform(random, 0, 60)});
    }
    const std::int64_t room = uniform(random, 0, 45);
    // The table is rebuilt for the same classes with one weight or one count changed, as the
    // search asks at neighbouring nodes: it must answer for what it was last given.
    for (int variant = 0; variant < 3; ++variant) {
      KnapsackClass& changed = classes[static_cast<std::size_t>(round) % classes.size()];
      if (variant == 1) changed.weight += 1;
      if (variant == 2) changed.count += uniform(random, 0, 1) == 0 ? 1 : -changed.count;
      ASSERT_TRUE(table.build(classes, room, 1 << 20));
      ASSERT_TRUE(weights_only.build(classes, room, 1 << 20));
      for (std::int64_t r = 0; r <= room; ++r) {
        const std::int64_t expected = best_by_counts(classes, 0, r);
        ASSERT_EQ(table.best(r, &take), expected)
            << "round " << round << " variant " << variant << " room " << r;
        ASSERT_EQ(weights_only.best(r, nullptr), expected)
            << "round " << round << " variant " << variant << " room " << r;
        EXPECT_TRUE(is_selection(classes, take, r, expected));
      }
    }
  }
}

// Sizes between a quarter and a half of the bins, nearly three to a bin, in bins of a few
// capacities: whether the sizes group into triples that fit is what decides.
Instance triples_or_not(Random& random) {
  const std::int32_t c = 3 * uniform(random, 8, 14);
  Instance in;
  for (int b = uniform(random, 2, 3); b > 0; --b) in.capacity.push_back(c + uniform(random, 0, 1));
  for (int i = 3 * static_cast<int>(in.capacity.size()) + uniform(random, -1, 1); i > 0; --i) {
    in.size.push_back(uniform(random, c / 4 + 1, c / 2 - 1));
  }
  return in;
}

// An instance as the LP takes it: its sizes and its capacities in classes, largest first.
std::pair<std::vector<SizeDemand>, std::vector<RoomSupply>> grouped(const Instance& in) {
  std::map<std::int64_t, std::int32_t, std::greater<>> demand;
  std::map<std::int64_t, std::int32_t, std::greater<>> supply;
  for (const std::int32_t s : in.size) ++demand[s];
  for (const std::int32_t c : in.capacity) ++supply[c];
  std::vector<SizeDemand> sizes;
  std::vector<RoomSupply> rooms;
  for (const auto& [size, count] : demand) sizes.push_back({size, count});
  for (const auto& [room, count] : supply) rooms.push_back({room, count});
  return {sizes, rooms};
}

// The same sizes and rooms at a magnitude that no knapsack table takes: a size s becomes k s + 1
// and a room r becomes k r + k - 1. With fewer than k - 1 items to a room, a selection fits the
// one exactly when it fits the other, so every room holds the same weight, and every proof comes
// out the same, though each room's best is now a search.
constexpr std::int64_t MAGNIFIED = 1'000'003;

std::pair<std::vector<SizeDemand>, std::vector<RoomSupply>> magnified(
    std::vector<SizeDemand> sizes, std::vector<RoomSupply> rooms) {
  for (SizeDemand& size : sizes) size.size = MAGNIFIED * size.size + 1;
  for (RoomSupply& room : rooms) room.room = MAGNIFIED * room.room + MAGNIFIED - 1;
  return {sizes, rooms};
}

// Both kinds of proof: the LP's own, and the weights of the last proof tried on the next
// instance, as the search tries them on the next long node.
TEST(PatternLp, EveryProofHoldsAgainstTheLiteralReference) {
  Random random(0x91b0f);
  PatternLp lp;
  int proofs = 0;
  int reused = 0;
  int infeasible = 0;
  std::map<std::int64_t, std::int64_t> last_proof;  // size -> weight
  for (int round = 0; round < 600; ++round) {
    const Instance in = triples_or_not(random);
    const auto [sizes, rooms] = grouped(in);

    const bool fits = oracle::literal_assignment(in).find("-1") == std::string::npos;
    infeasible += !fits;
    std::vector<std::int64_t> mapped;
    for (const SizeDemand& size : sizes) {
      const auto known = last_proof.find(size.size);
      mapped.push_back(known == last_proof.end() ? 0 : known->second);
    }
    if (lp.proves(sizes, rooms, mapped)) {
      ++reused;
      ASSERT_FALSE(fits) << "reused weights on " << oracle::to_text(in);
    }
    if (lp.refutes(sizes, rooms, 10000, PatternLp::Goal::optimum)) {
      ++proofs;
      ASSERT_FALSE(fits) << oracle::to_text(in);
      last_proof.clear();
      for (std::size_t i = 0; i < sizes.size(); ++i) last_proof[sizes[i].size] = lp.weights()[i];
    }
  }
  // The family is built for proofs: most infeasible instances should get one, and some of them
  // from the weights of the one before.
  EXPECT_GT(proofs, infeasible / 2) << proofs << " proofs of " << infeasible;
  EXPECT_GT(reused, 0);
}

// Instances whose total fits but whose larger sizes do not: the relaxation proves them only if no
// place of a smaller size ever counts for a larger one, which the LP's exchanges must not allow.
// Each is given with its sizes largest first and smallest first, since the LP pairs each size
// with the next smaller by size, not by position. Under both goals, as the search asks both.
TEST(PatternLp, NoSizeStandsInForALargerOne) {
  const Instance cases[] = {
      {{10, 10}, {6, 6, 6, 1}},            // three 6s need three rooms
      {{8, 12}, {7, 7, 2, 2, 2}},          // each room takes one 7, wasting too much beside it
      {{9, 9, 9}, {5, 5, 5, 5, 4, 2, 1}},  // four 5s, at most one to a room
      {{12, 12}, {7, 7, 7, 1, 1}},         // three 7s, one to a room
  };
  for (const Instance& in : cases) {
    ASSERT_NE(oracle::literal_assignment(in).find("-1"), std::string::npos)
        << "fits: " << oracle::to_text(in);
    auto [sizes, rooms] = grouped(in);
    PatternLp lp;
    for (const PatternLp::Goal goal : {PatternLp::Goal::proof_only, PatternLp::Goal::optimum}) {
      EXPECT_TRUE(lp.refutes(sizes, rooms, 10000, goal)) << oracle::to_text(in);
      std::reverse(sizes.begin(), sizes.end());
      EXPECT_TRUE(lp.refutes(sizes, rooms, 10000, goal)) << "reversed: " << oracle::to_text(in);
    }
  }
}

// An LP asked only for a proof stops once the items fit its relaxation. It must prove exactly
// what the LP run to its optimum proves, and the stop must happen, or this tests nothing. The
// triples sit at t near 1 on either side, where stopping early would show first.
TEST(PatternLp, StoppingOnceTheItemsFitLosesNoProof) {
  Random random(0x57095);
  PatternLp to_optimum;
  PatternLp proof_only;
  int proofs = 0;
  for (int round = 0; round < 600; ++round) {
    const Instance in = triples_or_not(random);
    const auto [sizes, rooms] = grouped(in);
    const bool proved = to_optimum.refutes(sizes, rooms, 10000, PatternLp::Goal::optimum);
    ASSERT_EQ(proof_only.refutes(sizes, rooms, 10000, PatternLp::Goal::proof_only), proved)
        << oracle::to_text(in);
    proofs += proved;
  }
  EXPECT_GT(proofs, 0);
  EXPECT_LT(proof_only.pivots(), to_optimum.pivots());
}

// Each LP starts from the last one's patterns where it can, and must reach the verdict that an LP
// starting afresh reaches. The questions come as a search asks them: an instance, then its items
// placed one by one, first fit, largest first, each child a question of its own with one item
// fewer and one room smaller. The children mostly share the last LP's patterns, so the warm start
// is taken, and its first basis mostly has negative values that the dual simplex must remove: a
// basis left infeasible would let t fall below the LP's value and lose proofs.
TEST(PatternLp, StartingFromTheLastPatternsReachesTheSameVerdict) {
  Random random(0x3a7d);
  PatternLp warm;
  int proofs = 0;
  int questions = 0;
  for (int round = 0; round < 200; ++round) {
    Instance in = triples_or_not(random);
    std::sort(in.size.begin(), in.size.end(), std::greater<>());
    while (!in.size.empty()) {
      const auto [sizes, rooms] = grouped(in);
      for (const PatternLp::Goal goal : {PatternLp::Goal::optimum, PatternLp::Goal::proof_only}) {
        PatternLp cold;
        const bool proved = cold.refutes(sizes, rooms, 100000, goal);
        ASSERT_EQ(warm.refutes(sizes, rooms, 100000, goal), proved) << oracle::to_text(in);
        proofs += proved;
        ++questions;
      }
      const auto room = std::find_if(in.capacity.begin(), in.capacity.end(),
                                     [&](std::int32_t c) { return c >= in.size.front(); });
      if (room == in.capacity.end()) break;
      *room -= in.size.front();
      if (*room == 0) in.capacity.erase(room);
      in.size.erase(in.size.begin());
    }
  }
  EXPECT_GT(proofs, 0);
  EXPECT_LT(proofs, questions);
  EXPECT_GT(warm.warm_starts(), static_cast<std::uint64_t>(questions / 2));
}

// An LP that runs out of pivots says so, and one that reaches a verdict, or stops short of its
// pivots for any other reason, does not: the search leaves out the next prefixes' LPs on the
// word of the first.
TEST(PatternLp, RunningOutIsToldApartFromAVerdict) {
  Random random(0x7a2);
  PatternLp lp;
  int ran_out = 0;
  for (int round = 0; round < 300; ++round) {
    const Instance in = triples_or_not(random);
    const auto [sizes, rooms] = grouped(in);
    const std::uint64_t before = lp.pivots();
    const bool cut_short = lp.refutes(sizes, rooms, 2, PatternLp::Goal::optimum);
    if (lp.ran_out()) {
      ++ran_out;
      EXPECT_FALSE(cut_short);
      EXPECT_EQ(lp.pivots() - before, 2u) << oracle::to_text(in);
    }
    lp.refutes(sizes, rooms, 100000, PatternLp::Goal::optimum);
    EXPECT_FALSE(lp.ran_out()) << oracle::to_text(in);
  }
  EXPECT_GT(ran_out, 0);
}

// Items near a third of a room and some twice that, with distinct sizes and weights, into rooms of
// one and two such bins: 36 sizes and 23 rooms. The rooms' knapsacks ask for subset sums of some
// thirty sizes near a third of a bin, and the pricing rounds' searches run out on them, so the LP
// reaches its optimum, above 1, with upper bounds that keep its last weights from proving
// anything. Searched once more for longer, those rooms give the proof. It must hold: checked here
// by a dynamic program over every unit of every room, which the debug builds' check leaves out at
// this size. The sizes are spread: where the weights come in a few steps, as on the draws built to
// defeat the LP bound, the first searches settle such rooms, taking equal weights smallest first.
TEST(PatternLp, ProvesWhereTheRoomsSearchesRanOutByALastLongerLook) {
  const std::vector<SizeDemand> sizes = {
      {71603, 1}, {71235, 1}, {70768, 3}, {70590, 1}, {68012, 1}, {67837, 1},
      {67485, 1}, {67150, 3}, {66704, 2}, {37703, 3}, {37306, 2}, {37089, 1},
      {36999, 2}, {36646, 3}, {36584, 3}, {36422, 1}, {36315, 2}, {36310, 2},
      {36249, 2}, {36127, 3}, {35696, 2}, {35583, 1}, {35373, 2}, {35355, 1},
      {35128, 3}, {34904, 1}, {34899, 2}, {34751, 3}, {34715, 3}, {34264, 2},
      {33821, 1}, {33590, 3}, {33486, 3}, {33290, 3}, {33179, 2}, {33092, 1}};
  const std::vector<RoomSupply> rooms = {
      {210324, 1}, {208623, 1}, {207634, 1}, {207597, 1}, {207224, 1}, {206942, 1},
      {106029, 1}, {105841, 1}, {105835, 1}, {105579, 1}, {105397, 1}, {104896, 1},
      {104703, 1}, {104612, 1}, {104454, 1}, {104021, 1}, {103899, 1}, {103501, 1},
      {103129, 1}, {102962, 1}, {102894, 1}, {102510, 1}, {102260, 1}};
  PatternLp lp;
  const auto rows = static_cast<std::int64_t>(sizes.size() + rooms.size());
  ASSERT_TRUE(lp.refutes(sizes, rooms, 200 + 20 * rows, PatternLp::Goal::optimum));
  const std::vector<std::int64_t>& weights = lp.weights();
  // One pricing round's check of the same weights, with its searches' usual length, cannot tell.
  EXPECT_FALSE(PatternLp().proves(sizes, rooms, weights));

  WideInt items = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    items += static_cast<WideInt>(weights[i]) * sizes[i].demand;
  }
  WideInt held = 0;
  for (const RoomSupply& room : rooms) {
    std::vector<std::int64_t> best(static_cast<std::size_t>(room.room) + 1, 0);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const auto size = static_cast<std::size_t>(sizes[i].size);
      for (std::int32_t n = 0; n < sizes[i].demand && size < best.size(); ++n) {
        for (std::size_t u = best.size() - 1; u >= size; --u) {
          best[u] = std::max(best[u], best[u - size] + weights[i]);
        }
      }
    }
    held += static_cast<WideInt>(best.back()) * room.count;
  }
  EXPECT_GT(items, held);
}

// The proof one level down is exactly the conjunction of the proofs of the children: one per
// room class the first item could enter, with that item placed there. And where it proves, the
// literal reference finds no complete placement. Weights are the LP's own where it runs out of
// proof, as the search uses them, or random.
TEST(PatternLp, ProofOverEveryPlacementIsTheChildrensProofs) {
  Random random(0x1a4ead);
  PatternLp lp;
  PatternLp child_lp;
  HeldMemo memo;  // shared by every round, as the search shares one: nothing may carry over
  int one_level_only = 0;
  for (int round = 0; round < 600; ++round) {
    const Instance in = triples_or_not(random);
    const auto [sizes, rooms] = grouped(in);
    std::vector<std::int64_t> weights;
    if (round % 2 == 0 && !lp.refutes(sizes, rooms, 10000, PatternLp::Goal::optimum)) {
      weights = lp.weights();
    } else {
      for (std::size_t i = 0; i < sizes.size(); ++i) weights.push_back(uniform(random, 0, 40));
    }

    const auto first =
        static_cast<std::size_t>(uniform(random, 0, static_cast<std::int32_t>(sizes.size()) - 1));
    bool every_child = true;
    std::vector<SizeDemand> rest = sizes;
    std::vector<std::int64_t> rest_weights = weights;
    if (--rest[first].demand == 0) {
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(first));
      rest_weights.erase(rest_weights.begin() + static_cast<std::ptrdiff_t>(first));
    }
    for (std::size_t k = 0; k < rooms.size(); ++k) {
      if (rooms[k].room < sizes[first].size) continue;
      std::vector<RoomSupply> after = rooms;
      if (--after[k].count == 0) after.erase(after.begin() + static_cast<std::ptrdiff_t>(k));
      const std::int64_t left = rooms[k].room - sizes[first].size;
      if (left > 0) after.push_back({left, 1});
      every_child = every_child && !rest.empty() && child_lp.proves(rest, after, rest_weights);
    }
    const bool proved = lp.proves_every_placement(sizes, rooms, weights, first, memo);
    ASSERT_EQ(proved, every_child) << "round " << round << ": " << oracle::to_text(in);
    // Where each room's best is searched for, bounds settling most rooms first, the answer is
    // the same.
    const auto [big_sizes, big_rooms] = magnified(sizes, rooms);
    ASSERT_EQ(lp.proves_every_placement(big_sizes, big_rooms, weights, first, memo), proved)
        << "round " << round << ": " << oracle::to_text(in);
    if (!proved) continue;
    ASSERT_NE(oracle::literal_assignment(in).find("-1"), std::string::npos) << oracle::to_text(in);
    one_level_only += !lp.proves(sizes, rooms, weights);
  }
  // The point of looking one level down: it proves nodes that the same weights leave open.
  EXPECT_GT(one_level_only, 0);
}

// Sizes of the prefix, weights for some of them (the others weigh nothing), and rooms up to the
// largest, at a small and a large magnitude: the large one has more units than a row holds, so
// worths come from the fractional bound.
TEST(PatternWeights, NoRoomIsWorthLessThanItsHeaviestSelection) {
  Random random(0x3e1c7);
  PatternWeights weights;
  for (const std::int64_t scale : {std::int64_t{1}, std::int64_t{100003}}) {
    for (int round = 0; round < 300; ++round) {
      const std::int32_t count = uniform(random, 1, 10);
      std::vector<std::int32_t> position_size;
      for (std::int32_t p = 0; p < count; ++p) {
        position_size.push_back(
            static_cast<std::int32_t>(uniform(random, 2, 9) * scale + uniform(random, 0, 1)));
      }
      std::map<std::int64_t, std::int32_t> demand;
      for (const std::int32_t s : position_size) ++demand[s];
      std::vector<SizeDemand> sizes;
      std::vector<std::int64_t> weight;
      for (const auto& [size, n] : demand) {
        // Weights found for the items of a node leave out sizes only placed above it.
        if (uniform(random, 0, 3) == 0) continue;
        sizes.push_back({size, 1});  // demands are not used: the positions count
        weight.push_back(uniform(random, 0, 1000));
      }
      const std::int64_t largest = 20 * scale;
      // Rows from a depth on, as for a long node; the fractional bound above them.
      const std::int32_t from = uniform(random, 0, count);
      weights.set(sizes, weight, position_size.data(), count, from, largest, 1 << 20);

      for (std::int32_t depth = 0; depth <= count; ++depth) {
        std::vector<std::int64_t> size(position_size.begin() + depth, position_size.end());
        std::vector<std::int64_t> w;
        std::int64_t items = 0;
        for (const std::int64_t s : size) {
          const auto found = std::find_if(sizes.begin(), sizes.end(),
                                          [&](const SizeDemand& d) { return d.size == s; });
          w.push_back(
              found == sizes.end() ? 0 : weight[static_cast<std::size_t>(found - sizes.begin())]);
          items += w.back();
        }
        ASSERT_EQ(weights.items_from(depth), items);
        for (int probe = 0; probe < 6; ++probe) {
          const std::int64_t room = uniform(random, 0, static_cast<std::int32_t>(largest));
          ASSERT_GE(weights.worth(depth, room), best_selection(size, w, room))
              << "scale " << scale << " round " << round << " depth " << depth;
        }
      }
    }
  }
}

// Grouping sizes already sorted by runs, against grouping them item by item: runs of one copy, of
// a power of two and either side of one, and long runs, which the doubling search jumps over.
TEST(GroupSortedSizes, GroupsAsTheItemByItemGrouping) {
  Random random(0x9a7c1);
  std::vector<SizeDemand> by_runs;
  std::vector<SizeDemand> by_items;
  std::vector<std::int32_t> scratch;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::int32_t> size;
    std::int32_t next = 1 << 30;
    for (std::int32_t run = uniform(random, 0, 12); run > 0; --run) {
      next -= uniform(random, 1, 1000);
      const std::int32_t length = uniform(random, 0, 2) == 0
                                      ? (1 << uniform(random, 0, 8)) + uniform(random, -1, 1)
                                      : uniform(random, 1, 400);
      size.insert(size.end(), static_cast<std::size_t>(std::max(1, length)), next);
    }
    const auto count = static_cast<std::int32_t>(size.size());
    group_sorted_sizes(size.data(), count, by_runs);
    group_sizes(size.data(), count, by_items, scratch);
    ASSERT_EQ(by_runs.size(), by_items.size()) << "round " << round;
    for (std::size_t c = 0; c < by_runs.size(); ++c) {
      ASSERT_EQ(by_runs[c].size, by_items[c].size) << "round " << round << " class " << c;
      ASSERT_EQ(by_runs[c].demand, by_items[c].demand) << "round " << round << " class " << c;
    }
  }
}

// Many copies of few sizes: depths whose items differ only by copies that no room could use share
// one row, which must still give every room exactly its heaviest selection. Rows here cover every
// depth and every room, so the table is exact; the reference is a knapsack over the room's values.
TEST(PatternWeights, SharedRowsAreExactForManyCopiesOfFewSizes) {
  Random random(0x51a7e);
  PatternWeights weights;
  const auto heaviest = [](const std::vector<std::int32_t>& size,
                           const std::vector<std::int64_t>& weight, std::int32_t from,
                           std::int64_t room) {
    std::vector<std::int64_t> best(static_cast<std::size_t>(room) + 1, 0);
    for (std::size_t i = static_cast<std::size_t>(from); i < size.size(); ++i) {
      for (std::int64_t r = room; r >= size[i]; --r) {
        best[static_cast<std::size_t>(r)] =
            std::max(best[static_cast<std::size_t>(r)],
                     best[static_cast<std::size_t>(r - size[i])] + weight[i]);
      }
    }
    return best.back();
  };
  std::size_t shared_rounds = 0;
  for (int round = 0; round < 200; ++round) {
    const std::int32_t count = uniform(random, 1, 40);
    const std::int32_t kinds = uniform(random, 1, 3);
    std::vector<std::int32_t> kind_size;
    for (std::int32_t k = 0; k < kinds; ++k) kind_size.push_back(uniform(random, 2, 7));
    std::vector<std::int32_t> position_size;
    for (std::int32_t p = 0; p < count; ++p) {
      position_size.push_back(kind_size[static_cast<std::size_t>(uniform(random, 0, kinds - 1))]);
    }
    std::sort(position_size.begin(), position_size.end(), std::greater<>());
    // Now and then an item dropped from the middle, its place taken by the last.
    if (uniform(random, 0, 3) == 0) {
      std::swap(position_size[static_cast<std::size_t>(uniform(random, 0, count - 1))],
                position_size.back());
    }
    std::map<std::int64_t, std::int32_t> demand;
    for (const std::int32_t s : position_size) ++demand[s];
    std::vector<SizeDemand> sizes;
    std::vector<std::int64_t> weight;
    for (const auto& [size, n] : demand) {
      sizes.push_back({size, 1});
      weight.push_back(uniform(random, -2, 1000));  // a negative weight adds nothing to a row
    }
    const std::int64_t largest = uniform(random, 7, 24);
    weights.set(sizes, weight, position_size.data(), count, 0, largest, 1 << 20);
    shared_rounds += weights.distinct_rows() < static_cast<std::size_t>(count) + 1;

    std::vector<std::int64_t> position_weight;
    for (const std::int32_t s : position_size) {
      const auto found = std::find_if(sizes.begin(), sizes.end(),
                                      [&](const SizeDemand& d) { return d.size == s; });
      position_weight.push_back(
          std::max<std::int64_t>(0, weight[static_cast<std::size_t>(found - sizes.begin())]));
    }
    // Rows are built as depths are first asked about: from the deep end up, as a search goes,
    // or from the top at once.
    for (std::int32_t step = 0; step <= count; ++step) {
      const std::int32_t depth = round % 2 == 0 ? count - step : step;
      for (std::int64_t room = 0; room <= largest; ++room) {
        ASSERT_EQ(weights.worth(depth, room), heaviest(position_size, position_weight, depth, room))
            << "round " << round << " depth " << depth << " room " << room;
      }
    }
  }
  // The rows are really shared on most draws.
  EXPECT_GT(shared_rounds, 150u);
}

}  // namespace
}  // namespace binpack
