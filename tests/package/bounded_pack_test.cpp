// pack with options: the same answer as pack when nothing stops it; a stop or a deadline gives
// no bins and only drops the rule's answer makes too; statistics and progress; concurrent runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "binpack/binpack.h"
#include "instance_families.h"
#include "oracle/literal_search.h"

namespace binpack {
namespace {

using Values = std::vector<std::int32_t>;
using Clock = std::chrono::steady_clock;

Instance from(const oracle::Instance& reference) {
  return Instance{reference.capacity, reference.size};
}

// A run far longer than any test: 100 bins, and items 5% over their total capacity.
Instance hard_instance() {
  std::ifstream in(BINPACK_HARD_INSTANCE, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::optional<Instance> instance = parse_instance(text);
  if (!instance) throw std::runtime_error("cannot read " BINPACK_HARD_INSTANCE);
  return *instance;
}

// Many drops, each attempt short: a run of some hundreds of attempts.
Instance many_drops() {
  testing::Random random(7151);
  Instance instance;
  for (int b = 0; b < 5; ++b) instance.capacities.push_back(testing::uniform(random, 50, 150));
  for (int i = 0; i < 400; ++i) instance.sizes.push_back(testing::uniform(random, 1, 100));
  return instance;
}

// The dropped items as pack's assignment shows them, in input order.
Values dropped_in(const Values& bins) {
  Values dropped;
  for (std::size_t i = 0; i < bins.size(); ++i) {
    if (bins[i] == DROPPED) dropped.push_back(static_cast<std::int32_t>(i));
  }
  return dropped;
}

TEST(BoundedPack, WithoutBoundsIsThePlainPackAndCountsItsWork) {
  testing::Random random(90210);
  for (const testing::Family& family : testing::instance_families()) {
    for (int i = 0; i < 40; ++i) {
      const Instance instance = from(family.make(random));
      const PackResult result = pack(instance, PackOptions{});
      ASSERT_EQ(result.outcome, Outcome::exact);
      ASSERT_EQ(result.bins, pack(instance)) << family.name << " " << i;
      Values dropped = result.dropped;
      std::sort(dropped.begin(), dropped.end());
      ASSERT_EQ(dropped, dropped_in(result.bins)) << family.name << " " << i;
      const Statistics& s = result.statistics;
      ASSERT_EQ(s.drops, result.dropped.size());
      ASSERT_GE(s.attempts, std::max<std::uint64_t>(1, s.drops));
      ASSERT_LE(s.attempts, s.drops + 1);
    }
  }
}

TEST(BoundedPack, NamesEveryRefuterOnce) {
  const PackResult result = pack(Instance{{10, 5}, {7, 6, 3, 2}}, PackOptions{});
  std::vector<std::string_view> names;
  for (const Closure& c : result.statistics.closed_by) names.push_back(c.name);
  EXPECT_EQ(names.size(), 14u);
  EXPECT_NE(std::find(names.begin(), names.end(), "pattern_lp"), names.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST(BoundedPack, StoppedRunsKeepOnlyDropsOfTheExactAnswerInItsOrder) {
  const Instance instance = many_drops();
  const PackResult exact = pack(instance, PackOptions{});
  ASSERT_TRUE(exact.exact());
  ASSERT_GT(exact.dropped.size(), 300u);
  for (const std::uint64_t stop_at : {1, 70, 150, 280}) {
    std::stop_source source;
    PackOptions options;
    options.stop = source.get_token();
    options.progress_interval = Clock::duration::zero();
    options.progress = [&](const Progress& progress) {
      if (progress.attempts >= stop_at) source.request_stop();
    };
    const PackResult stopped = pack(instance, options);
    ASSERT_EQ(stopped.outcome, Outcome::stopped) << stop_at;
    EXPECT_TRUE(stopped.bins.empty());
    ASSERT_LT(stopped.dropped.size(), exact.dropped.size());
    EXPECT_GE(stopped.dropped.size() + 1, stop_at);
    EXPECT_TRUE(std::equal(stopped.dropped.begin(), stopped.dropped.end(), exact.dropped.begin()))
        << "stopped at attempt " << stop_at;
    EXPECT_EQ(stopped.statistics.drops, stopped.dropped.size());
    EXPECT_LE(stopped.statistics.attempts, exact.statistics.attempts);
  }
}

TEST(BoundedPack, StopsAHardInstanceAtItsDeadline) {
  const Instance instance = hard_instance();
  PackOptions options;
  options.deadline = Clock::now() + std::chrono::milliseconds(200);
  const PackResult result = pack(instance, options);
  EXPECT_EQ(result.outcome, Outcome::deadline);
  EXPECT_TRUE(result.bins.empty());
  EXPECT_GT(result.statistics.nodes, 0u);
  EXPECT_GE(result.statistics.elapsed, std::chrono::milliseconds(200));
  std::uint64_t closed = 0;
  for (const Closure& c : result.statistics.closed_by) closed += c.nodes;
  EXPECT_GT(closed, 0u);
}

TEST(BoundedPack, StopsThroughItsTokenFromAnotherThread) {
  const Instance instance = hard_instance();
  std::stop_source source;
  PackOptions options;
  options.stop = source.get_token();
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    source.request_stop();
  });
  const PackResult result = pack(instance, options);
  EXPECT_EQ(result.outcome, Outcome::stopped);
  EXPECT_TRUE(result.bins.empty());
}

TEST(BoundedPack, AStopRequestedBeforeTheCallStopsAtTheFirstCheck) {
  std::stop_source source;
  source.request_stop();
  PackOptions options;
  options.stop = source.get_token();
  EXPECT_EQ(pack(hard_instance(), options).outcome, Outcome::stopped);
  // A run that ends before its first check is exact all the same.
  EXPECT_EQ(pack(Instance{{10, 5}, {7, 6, 3, 2}}, options).bins, (Values{0, DROPPED, 1, 0}));
}

TEST(BoundedPack, ReportsProgressOnTheCallingThread) {
  const Instance instance = hard_instance();
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<Progress> seen;
  bool other_thread = false;
  PackOptions options;
  options.deadline = Clock::now() + std::chrono::milliseconds(300);
  options.progress_interval = std::chrono::milliseconds(20);
  options.progress = [&](const Progress& progress) {
    other_thread |= std::this_thread::get_id() != caller;
    seen.push_back(progress);
  };
  const PackResult result = pack(instance, options);
  EXPECT_FALSE(other_thread);
  ASSERT_GE(seen.size(), 3u);
  ASSERT_LE(seen.size(), 16u);  // at most one per interval
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i].nodes, seen[i - 1].nodes);
    EXPECT_GE(seen[i].attempts, seen[i - 1].attempts);
    EXPECT_GE(seen[i].elapsed - seen[i - 1].elapsed, std::chrono::milliseconds(20));
  }
  EXPECT_LE(seen.back().nodes, result.statistics.nodes);
}

TEST(BoundedPack, AnExceptionFromTheProgressCallbackEndsTheRun) {
  PackOptions options;
  options.progress_interval = Clock::duration::zero();
  options.progress = [](const Progress&) { throw std::runtime_error("enough"); };
  EXPECT_THROW((void)pack(hard_instance(), options), std::runtime_error);
}

TEST(BoundedPack, RejectsInvalidInstancesAsPackDoes) {
  EXPECT_THROW((void)pack(Instance{{}, {1}}, PackOptions{}), std::invalid_argument);
  EXPECT_THROW((void)pack(Instance{{4}, {0}}, PackOptions{}), std::invalid_argument);
}

// Concurrent packs share nothing: each gives what it gives alone, stopped runs included.
TEST(BoundedPack, ConcurrentPacksGiveTheSequentialResults) {
  std::vector<Instance> instances;
  testing::Random random(4242);
  for (const testing::Family& family : testing::instance_families()) {
    for (int i = 0; i < 6; ++i) instances.push_back(from(family.make(random)));
  }
  instances.push_back(many_drops());
  std::vector<Values> sequential;
  for (const Instance& instance : instances) sequential.push_back(pack(instance));

  constexpr int THREADS = 4;
  std::vector<std::vector<Values>> concurrent(THREADS);
  std::vector<Outcome> hard_outcome(THREADS, Outcome::exact);
  const Instance hard = hard_instance();
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([&, t] {
        PackOptions bounded;
        bounded.deadline = Clock::now() + std::chrono::milliseconds(100);
        hard_outcome[t] = pack(hard, bounded).outcome;
        // Each thread takes the instances in its own order: all of them, from its own start,
        // forwards or backwards, whatever their number.
        const std::size_t n = instances.size();
        concurrent[t].resize(n);
        for (std::size_t k = 0; k < n; ++k) {
          const std::size_t step = t % 2 == 0 ? k : n - 1 - k;
          const std::size_t i = (step + static_cast<std::size_t>(t) * n / THREADS) % n;
          concurrent[t][i] = pack(instances[i]);
        }
      });
    }
  }
  for (int t = 0; t < THREADS; ++t) {
    EXPECT_EQ(hard_outcome[t], Outcome::deadline);
    for (std::size_t i = 0; i < instances.size(); ++i) {
      ASSERT_EQ(concurrent[t][i], sequential[i]) << "thread " << t << " instance " << i;
    }
  }
}

TEST(Version, MacrosMatchTheString) {
  EXPECT_EQ(std::to_string(BINPACK_VERSION_MAJOR) + "." + std::to_string(BINPACK_VERSION_MINOR) +
                "." + std::to_string(BINPACK_VERSION_PATCH),
            BINPACK_VERSION_STRING);
}

}  // namespace
}  // namespace binpack
