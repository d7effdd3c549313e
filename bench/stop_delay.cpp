// binpack_stop_delay COUNT INSTANCE...: how soon a bounded pack returns once told to stop. For
// each instance (each should take far longer than a second), COUNT runs are stopped through
// their stop token and COUNT more by a deadline, at times spread over 20..400 ms into the run;
// the delay is from the request (or the deadline) to pack's return. Prints per instance and
// overall the median, 90th percentile and maximum, in milliseconds, and the nodes per second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "binpack/binpack.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Summary {
  double median, p90, max;
};

Summary summary(std::vector<double> delays) {
  std::sort(delays.begin(), delays.end());
  const auto pick = [&](double q) {
    return delays[std::min(delays.size() - 1, static_cast<std::size_t>(q * delays.size()))];
  };
  return {pick(0.5), pick(0.9), delays.back()};
}

void print(const char* what, const std::string& name, const std::vector<double>& delays) {
  const Summary s = summary(delays);
  std::printf("%-28s %-9s runs %3zu  median %6.3f  p90 %6.3f  max %6.3f ms\n", name.c_str(),
              what, delays.size(), s.median, s.p90, s.max);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: binpack_stop_delay COUNT INSTANCE...\n");
    return 2;
  }
  const int count = std::atoi(argv[1]);
  std::vector<double> all_token, all_deadline;
  for (int a = 2; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::optional<binpack::Instance> instance = binpack::parse_instance(text);
    if (!instance) {
      std::fprintf(stderr, "%s: not an instance\n", argv[a]);
      return 1;
    }
    std::string name = argv[a];
    name = name.substr(name.find_last_of('/') + 1);
    std::vector<double> token_delays, deadline_delays;
    std::uint64_t nodes = 0;
    double seconds = 0;
    for (int run = 0; run < count; ++run) {
      const auto after = std::chrono::milliseconds(20 + (run * 380) / std::max(1, count - 1));
      {
        std::stop_source source;
        binpack::PackOptions options;
        options.stop = source.get_token();
        Clock::time_point requested;
        std::jthread stopper([&] {
          std::this_thread::sleep_for(after);
          requested = Clock::now();
          source.request_stop();
        });
        const binpack::PackResult result = binpack::pack(*instance, options);
        const Clock::time_point returned = Clock::now();
        stopper.join();
        if (result.exact()) {
          std::fprintf(stderr, "%s: finished before the stop; pick a harder instance\n", argv[a]);
          return 1;
        }
        token_delays.push_back(ms(returned - requested));
        nodes += result.statistics.nodes;
        seconds += std::chrono::duration<double>(result.statistics.elapsed).count();
      }
      {
        binpack::PackOptions options;
        options.deadline = Clock::now() + after;
        const binpack::PackResult result = binpack::pack(*instance, options);
        const Clock::time_point returned = Clock::now();
        if (result.exact()) return 1;
        deadline_delays.push_back(ms(returned - *options.deadline));
      }
    }
    print("token", name, token_delays);
    print("deadline", name, deadline_delays);
    std::printf("%-28s %.0f nodes/s\n", name.c_str(), static_cast<double>(nodes) / seconds);
    all_token.insert(all_token.end(), token_delays.begin(), token_delays.end());
    all_deadline.insert(all_deadline.end(), deadline_delays.begin(), deadline_delays.end());
  }
  print("token", "all", all_token);
  print("deadline", "all", all_deadline);
}
