// pack_report [INSTANCE]: packs an instance with the binpack library and prints, bin by bin, the
// items it received, then the items that were dropped.
#include <binpack/binpack.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::ifstream file;
  if (argc >= 2) file.open(argv[1], std::ios::binary);
  std::istream& in = argc >= 2 ? file : std::cin;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  const std::optional<binpack::Instance> instance = binpack::parse_instance(text);
  if (!instance) {
    std::cerr << "pack_report: not a valid instance\n";
    return 1;
  }
  const std::vector<std::int32_t> bins = binpack::pack(*instance);

  for (std::size_t bin = 0; bin <= instance->capacities.size(); ++bin) {
    const bool dropped = bin == instance->capacities.size();
    const std::int32_t wanted = dropped ? binpack::DROPPED : static_cast<std::int32_t>(bin);
    long long fill = 0;
    std::string items;
    for (std::size_t item = 0; item < bins.size(); ++item) {
      if (bins[item] != wanted) continue;
      fill += instance->sizes[item];
      items += " " + std::to_string(item);
    }
    if (dropped) {
      std::cout << "dropped:" << items << " (total " << fill << ")\n";
    } else {
      std::cout << "bin " << bin << ":" << items << " (" << fill << " of "
                << instance->capacities[bin] << ")\n";
    }
  }
  std::cout << "assignment: " << binpack::format_assignment(bins) << "\n";
}
