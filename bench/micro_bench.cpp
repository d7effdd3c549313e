// Microbenchmarks of the pieces whose cost grows with the instance: reading the text, ordering
// the items, a whole packing of a large instance that fits, and the pattern LP on hundreds of
// rows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "reader/instance_reader.h"
#include "solver/base/packing_state.h"
#include "solver/lp/pattern_lp.h"
#include "solver/search/order_by_size.h"
#include "solver/search/pack_items.h"
#include "support/instance.h"

namespace {

constexpr std::int32_t MILLION = 1'000'000;

binpack::PackingState state_with_sizes(std::vector<std::int32_t> sizes,
                                       std::vector<std::int32_t> rooms) {
  return binpack::testing::make_state(std::move(rooms), std::move(sizes));
}
std::vector<std::int32_t> uniform_sizes(std::int32_t count, std::int32_t low, std::int32_t high,
                                        std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int32_t> pick(low, high);
  std::vector<std::int32_t> sizes(static_cast<std::size_t>(count));
  for (auto& s : sizes) s = pick(random);
  return sizes;
}

// 1000 bin capacities and 999,998 item sizes: a million integers of up to four digits.
std::string million_integer_text() {
  const auto rooms = uniform_sizes(1000, 500'000, 1'500'000, 1);
  const auto sizes = uniform_sizes(MILLION - 1002, 1, 1000, 2);
  std::string text = std::to_string(rooms.size());
  for (const auto r : rooms) text += ' ' + std::to_string(r);
  text += '\n' + std::to_string(sizes.size()) + '\n';
  for (const auto s : sizes) text += std::to_string(s) + ' ';
  return text;
}

void BM_ReadInstance(benchmark::State& bench) {
  const std::string text = million_integer_text();
  for (auto _ : bench) {
    binpack::StringSource source(text);
    binpack::PackingState state;
    const bool accepted = binpack::read_instance(source, state);
    benchmark::DoNotOptimize(accepted);
    benchmark::DoNotOptimize(state.item_size.data());
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * text.size()));
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations()) * MILLION);
}
BENCHMARK(BM_ReadInstance)->Unit(benchmark::kMillisecond);

enum class SizeOrder { random_1_to_1000, all_equal, distinct, sorted };

std::vector<std::int32_t> sizes_for(SizeOrder order) {
  switch (order) {
    case SizeOrder::random_1_to_1000:
      return uniform_sizes(MILLION, 1, 1000, 3);
    case SizeOrder::all_equal:
      return std::vector<std::int32_t>(MILLION, 500);
    case SizeOrder::distinct: {
      std::vector<std::int32_t> sizes(MILLION);
      std::iota(sizes.begin(), sizes.end(), 1);
      std::shuffle(sizes.begin(), sizes.end(), std::mt19937(4));
      return sizes;
    }
    case SizeOrder::sorted: {
      auto sizes = uniform_sizes(MILLION, 1, 1000, 5);
      std::sort(sizes.begin(), sizes.end(), std::greater<>());
      return sizes;
    }
  }
  return {};
}

void BM_OrderBySize(benchmark::State& bench, SizeOrder order) {
  const binpack::PackingState fresh = state_with_sizes(sizes_for(order), {1});
  for (auto _ : bench) {
    bench.PauseTiming();
    binpack::PackingState state = fresh;
    bench.ResumeTiming();
    const bool ordered = binpack::order_by_size(state);
    benchmark::DoNotOptimize(ordered);
    benchmark::DoNotOptimize(state.item_origin.data());
  }
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations()) * MILLION);
}
BENCHMARK_CAPTURE(BM_OrderBySize, random_1_to_1000, SizeOrder::random_1_to_1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrderBySize, all_equal, SizeOrder::all_equal)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrderBySize, distinct, SizeOrder::distinct)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrderBySize, sorted, SizeOrder::sorted)->Unit(benchmark::kMillisecond);

// A million items into a thousand unequal bins with 5% slack: every item fits, so the time is
// ordering plus the search's handling of a placement that needs no backtracking.
void BM_PackMillionThatFit(benchmark::State& bench) {
  auto sizes = uniform_sizes(MILLION, 1, 1000, 6);
  const std::int64_t total = std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0});
  auto rooms = uniform_sizes(1000, 50, 150, 7);
  const std::int64_t weight = std::accumulate(rooms.begin(), rooms.end(), std::int64_t{0});
  for (auto& r : rooms) r = static_cast<std::int32_t>(r * total * 105 / 100 / weight + 1000);
  const binpack::PackingState fresh = state_with_sizes(std::move(sizes), std::move(rooms));
  for (auto _ : bench) {
    bench.PauseTiming();
    binpack::PackingState state = fresh;
    bench.ResumeTiming();
    const bool packed = binpack::order_by_size(state) && binpack::pack_items(state);
    benchmark::DoNotOptimize(packed);
  }
}
BENCHMARK(BM_PackMillionThatFit)->Unit(benchmark::kMillisecond);

// The LP of a prefix of files counted in bytes: the 400 largest of 500 files of up to 10^9 bytes,
// all of different sizes, against 200 disks of 10^9, for 2,000 pivots. Its time is nearly all
// the dense updates of the basis inverse, which follow the square of the rows.
void BM_PatternLpHundredsOfRows(benchmark::State& bench) {
  auto sizes = uniform_sizes(500, 1, 1'000'000'000, 8);
  std::sort(sizes.begin(), sizes.end(), std::greater<>());
  sizes.resize(400);
  std::vector<binpack::SizeDemand> demands;
  for (const std::int32_t size : sizes) {
    if (demands.empty() || demands.back().size != size) demands.push_back({size, 0});
    ++demands.back().demand;
  }
  const std::vector<binpack::RoomSupply> rooms{{1'000'000'000, 200}};
  for (auto _ : bench) {
    binpack::PatternLp lp;
    const bool proved = lp.refutes(demands, rooms, 2000, binpack::PatternLp::Goal::optimum);
    benchmark::DoNotOptimize(proved);
  }
  bench.counters["rows"] = static_cast<double>(demands.size() + rooms.size());
}
BENCHMARK(BM_PatternLpHundredsOfRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
