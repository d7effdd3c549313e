// witness_bench: how often, and how fast, the witness search places questions built to fit
// tightly, per family and work limit.
//
//   witness_bench [AI_ANI_FIT_DIR] [DRAWS] [LARGEST_LIMIT] [FAMILY_PREFIX]
//
// Work limits are 10^6, 10^7, ... up to LARGEST_LIMIT (10^8 unless given). Prints one line per
// family (of those whose name starts with FAMILY_PREFIX, when given) and work limit: successes out
// of tries, the median and the largest time of a call in milliseconds (over every call, found or
// not), and the median work of the calls that found a placement; how many of the placements the
// exchange search by sizes found, and how many its run with item weights (the rest came from the
// greedy passes). Families:
//   cut_exact / cut_slack  100 bins of 500-1500 cut into pieces of 50-400 (exact, or 1-60 short)
//   cut_large_pieces       the same with pieces of 1-1000
//   cut_200_900            the same with pieces of 200-900, exact: greedy passes rarely settle it
//   random_prefix_k        100 bins of 500-1500, items of 1-1000 drawn until 0.5-3% over them,
//                          largest first: the longest prefix whose total fits, less k items; some
//                          of these cannot be placed,
//                          so successes there are a count of the prefixes placed, not a rate
//   disks_mib              11-60 disks of mixed sizes in MiB cut into log-uniform files, 99-100%
//   full trucks                 44 trucks of 24,000 kg cut into pallets of 200-1500 kg ai_201 /
//   ai_402        the published AI instances' fit scenario, whose bins hold them exactly
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reader/byte_source.h"
#include "reader/instance_reader.h"
#include "solver/base/packing_state.h"
#include "solver/feasibility/witness_search.h"
#include "support/random_draws.h"

namespace {

using binpack::WitnessSearch;
using binpack::testing::cut_bins;
using binpack::testing::Instance;
using binpack::testing::Random;
using binpack::testing::uniform;
using Numbers = std::vector<std::int32_t>;

Numbers draws(Random& random, std::int32_t count, std::int32_t low, std::int32_t high) {
  Numbers out(static_cast<std::size_t>(count));
  for (auto& v : out) v = uniform(random, low, high);
  return out;
}

Instance random_prefix(Random& random, std::int32_t shorter) {
  // Items drawn until their total is 0.5-3% over the rooms, then largest first.
  Instance in{draws(random, 100, 500, 1500), {}};
  std::int64_t room = 0;
  for (const std::int32_t c : in.capacity) room += c;
  const std::int64_t over = room + room * uniform(random, 5, 30) / 1000;
  for (std::int64_t total = 0; total <= over; total += in.size.back()) {
    in.size.push_back(uniform(random, 1, 1000));
  }
  std::sort(in.size.begin(), in.size.end(), std::greater<>());
  std::size_t length = 0;
  for (std::int64_t total = 0; length < in.size.size() && total + in.size[length] <= room;) {
    total += in.size[length++];
  }
  in.size.resize(length - static_cast<std::size_t>(shorter));
  return in;
}

Instance disks_mib(Random& random) {
  // Disks of 120 GB to 8 TB in MiB; files log-uniform from 1 MiB to a quarter of the smallest
  // disk, cut until each disk is 99-100% full.
  static const std::int32_t kDisks[] = {114441, 238419, 476837, 953674, 1907349, 3814697, 7629395};
  const std::int32_t count = uniform(random, 11, 60);
  Instance in;
  std::int32_t smallest = INT32_MAX;
  for (std::int32_t d = 0; d < count; ++d) {
    in.capacity.push_back(kDisks[uniform(random, 0, 6)]);
    smallest = std::min(smallest, in.capacity.back());
  }
  const double top = std::log(smallest / 4.0);
  for (const std::int32_t disk : in.capacity) {
    const auto target =
        static_cast<std::int64_t>(disk * (0.99 + 0.01 * uniform(random, 0, 1000) / 1000.0));
    std::int64_t left = target;
    while (left > 0) {
      const auto file = static_cast<std::int64_t>(
          std::exp(top * uniform(random, 0, 1 << 20) / static_cast<double>(1 << 20)));
      const std::int64_t piece = std::max<std::int64_t>(1, std::min(file, left));
      in.size.push_back(static_cast<std::int32_t>(piece));
      left -= piece;
    }
  }
  binpack::testing::shuffle(in.size, random);
  return in;
}

Instance trucks(Random& random) {
  Instance in{Numbers(44, 24000), {}};
  for (const std::int32_t truck : in.capacity) {
    std::int32_t left = truck;
    while (left >= 1500) {
      in.size.push_back(uniform(random, 200, 1500));
      left -= in.size.back();
    }
    if (left >= 200) in.size.push_back(left);
  }
  binpack::testing::shuffle(in.size, random);
  return in;
}

// A published instance, read by the tool's own reader; an unreadable file is an empty question.
Instance read_instance(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  binpack::StringSource source(text);
  binpack::PackingState state;
  if (!binpack::read_instance(source, state)) return {};
  return {state.bin_room, state.item_size};
}

bool valid(const Instance& in, const Numbers& bin_of) {
  std::vector<std::int64_t> load(in.capacity.size(), 0);
  for (std::size_t i = 0; i < in.size.size(); ++i) {
    if (bin_of[i] < 0 || bin_of[i] >= static_cast<std::int32_t>(in.capacity.size())) return false;
    load[static_cast<std::size_t>(bin_of[i])] += in.size[i];
  }
  for (std::size_t b = 0; b < load.size(); ++b) {
    if (load[b] > in.capacity[b]) return false;
  }
  return true;
}

template <typename T>
T median(std::vector<T> values) {
  if (values.empty()) return T{};
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void report(const std::string& family, const std::vector<Instance>& questions,
            std::uint64_t limit) {
  WitnessSearch search;
  std::vector<double> times;
  std::vector<std::uint64_t> work;
  int found = 0;
  int by_exchange = 0;  // by the exchange search by sizes
  int by_weights = 0;   // by the exchange search with item weights
  for (const Instance& in : questions) {
    Numbers bin_of(in.size.size());
    const auto start = std::chrono::steady_clock::now();
    const bool ok = search.find(in.size, in.capacity, {}, bin_of, limit);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    times.push_back(took.count());
    if (ok) {
      if (!valid(in, bin_of)) {
        std::printf("%s: INVALID WITNESS\n", family.c_str());
        std::exit(1);
      }
      ++found;
      by_exchange += search.last_method() == WitnessSearch::Method::exchange;
      by_weights += search.last_method() == WitnessSearch::Method::weighted_exchange;
      work.push_back(search.last_work());
    }
  }
  std::printf(
      "%-18s limit %.0e  found %3d/%-3zu (%3d by exchanges, %3d weighted)  median %8.2f ms  "
      "max %8.2f ms  "
      "median work %llu\n",
      family.c_str(), static_cast<double>(limit), found, questions.size(), by_exchange, by_weights,
      median(times), *std::max_element(times.begin(), times.end()),
      static_cast<unsigned long long>(median(work)));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path ai_dir = argc > 1 ? argv[1] : "../shared/bench/ai_ani/fit";
  const int count = argc > 2 ? std::atoi(argv[2]) : 20;
  struct Family {
    std::string name;
    std::vector<Instance> questions;
  };
  std::vector<Family> families;
  Random random(0xb1e55ed);
  const auto add = [&](const std::string& name, auto make) {
    Family family{name, {}};
    for (int k = 0; k < count; ++k) family.questions.push_back(make());
    families.push_back(std::move(family));
  };
  add("cut_exact", [&] { return cut_bins(draws(random, 100, 500, 1500), 50, 400, 0, random); });
  add("cut_slack_1_60", [&] {
    return cut_bins(draws(random, 100, 500, 1500), 50, 400, uniform(random, 1, 60), random);
  });
  add("cut_200_900", [&] { return cut_bins(draws(random, 100, 500, 1500), 200, 900, 0, random); });
  add("cut_large_pieces", [&] {
    return cut_bins(draws(random, 100, 500, 1500), 1, 1000, uniform(random, 0, 60), random);
  });
  for (const std::int32_t shorter : {0, 1, 2, 5}) {
    add("random_prefix_" + std::to_string(shorter), [&] { return random_prefix(random, shorter); });
  }
  add("disks_mib", [&] { return disks_mib(random); });
  add("trucks", [&] { return trucks(random); });
  for (const char* prefix : {"AI_201", "AI_402"}) {
    Family family{prefix, {}};
    std::vector<std::filesystem::path> paths;
    if (std::filesystem::is_directory(ai_dir)) {
      for (const auto& entry : std::filesystem::directory_iterator(ai_dir)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) paths.push_back(entry.path());
      }
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) family.questions.push_back(read_instance(path));
    if (!family.questions.empty()) families.push_back(std::move(family));
  }
  const double largest = argc > 3 ? std::atof(argv[3]) : 1e8;
  const std::string only = argc > 4 ? argv[4] : "";
  for (const Family& family : families) {
    if (family.name.rfind(only, 0) != 0) continue;
    for (std::uint64_t limit = 1'000'000; static_cast<double>(limit) <= largest; limit *= 10) {
      report(family.name, family.questions, limit);
    }
  }
  return 0;
}
