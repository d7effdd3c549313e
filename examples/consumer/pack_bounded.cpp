// pack_bounded MILLISECONDS [INSTANCE]: packs an instance with the binpack library, giving up
// after MILLISECONDS, and prints how the run ended, what the search did, and the assignment
// when it finished. Exits 0 when it finished, 3 when the deadline stopped it, 1 on bad input.
#include <binpack/binpack.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: pack_bounded MILLISECONDS [INSTANCE]\n";
    return 1;
  }
  const long milliseconds = std::strtol(argv[1], nullptr, 10);
  std::ifstream file;
  if (argc >= 3) file.open(argv[2], std::ios::binary);
  std::istream& in = argc >= 3 ? file : std::cin;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  binpack::ParseError error;
  const std::optional<binpack::Instance> instance = binpack::parse_instance(text, error);
  if (!instance) {
    std::cerr << "pack_bounded: " << binpack::describe(error) << "\n";
    return 1;
  }
  binpack::PackOptions options;
  options.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  const binpack::PackResult result = binpack::pack(*instance, options);

  const binpack::Statistics& s = result.statistics;
  std::cout << "outcome: " << (result.exact() ? "exact" : "deadline") << "\n"
            << "elapsed ms: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(s.elapsed).count() << "\n"
            << "attempts: " << s.attempts << "\ndrops: " << s.drops << "\nnodes: " << s.nodes
            << "\nbacktracks: " << s.backtracks << "\n";
  for (const binpack::Closure& closure : s.closed_by) {
    std::cout << "closed by " << closure.name << ": " << closure.nodes << "\n";
  }
  if (!result.exact()) return 3;
  std::cout << "assignment: " << binpack::format_assignment(result.bins) << "\n";
  return 0;
}
