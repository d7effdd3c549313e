// binpack_stats: packs one instance as the tool does and prints what the search did, one
// "name<TAB>value" line per counter, the time it took last. For telling which refuter closes
// which class of instances; the assignment itself is not printed.
//
//   binpack_stats [instance]    reads the instance (standard input if absent); exit 0, or 1 on
//                               a rejected instance or when memory runs out.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "reader/instance_reader.h"
#include "solver/base/search_counters.h"
#include "solver/search/order_by_size.h"
#include "solver/search/pack_items.h"

int main(int argc, char** argv) {
  const int fd = argc >= 2 ? ::open(argv[1], O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
  if (fd < 0) return 1;
  binpack::FdSource source(fd);
  binpack::PackingState state;
  if (!binpack::read_instance(source, state)) return 1;
  const auto start = std::chrono::steady_clock::now();
  binpack::SearchCounters counters;
  if (!binpack::order_by_size(state) || !binpack::pack_items(state, &counters)) return 1;
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  const auto line = [](const char* name, unsigned long long value) {
    std::printf("%s\t%llu\n", name, value);
  };
  line("attempts", counters.attempts);
  line("greedy_places", counters.greedy_places);
  line("exact_searches", counters.exact_searches);
  line("nodes", counters.nodes);
  line("backtracks", counters.backtracks);
  line("longest_unwind", static_cast<unsigned long long>(counters.longest_unwind));
  line("dominance_cuts", counters.dominance_cuts);
  line("symmetry_skips", counters.symmetry_skips);
  line("long_node_checks", counters.long_node_checks);
  line("fitting_tries", counters.fitting_tries);
  line("fitting_placed", counters.fitting_placed);
  line("fitting_refuted", counters.fitting_refuted);
  line("fitting_nodes", counters.fitting_nodes);
  line("repeated_failures", counters.repeated_failures);
  line("questions", counters.questions);
  line("yes_by_witness", counters.yes_by_witness);
  line("yes_by_weights", counters.yes_by_weights);
  line("yes_by_search", counters.yes_by_search);
  line("no_by_total", counters.no_by_total);
  line("no_by_search", counters.no_by_search);
  line("no_by_bounds", counters.no_by_bounds);
  line("unknown_answers", counters.unknown_answers);
  line("question_nodes", counters.question_nodes);
  line("fallback_attempts", counters.fallback_attempts);
  line("top_witnesses", counters.top_witnesses);
  line("descent_steps", counters.descent_steps);
  line("descent_moves", counters.descent_moves);
  line("descent_exchanges", counters.descent_exchanges);
  line("descent_exact", counters.descent_exact);
  for (std::size_t r = 0; r < binpack::REFUTER_COUNT; ++r) {
    const auto refuter = static_cast<binpack::Refuter>(r);
    std::printf("refuted_by_%.*s\t%llu\n", static_cast<int>(binpack::refuter_name(refuter).size()),
                binpack::refuter_name(refuter).data(),
                static_cast<unsigned long long>(counters.refuted_by(refuter)));
  }
  std::printf("search_seconds\t%.6f\n", seconds.count());
  return 0;
}
