// read_sum: the floor for reading an instance. Reads a file (or standard input) with fread in
// 64 KiB blocks, adds up every run of decimal digits and prints the sum and the count of numbers.
// It validates nothing and stores nothing, so the tool can be no faster at taking its input in.

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
  std::FILE* in = argc >= 2 ? std::fopen(argv[1], "rb") : stdin;
  if (in == nullptr) return 1;
  static char block[1 << 16];
  std::uint64_t sum = 0;
  std::uint64_t count = 0;
  std::uint64_t value = 0;
  bool in_number = false;  // a number may run across the end of a block
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, in);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      const unsigned digit = static_cast<unsigned char>(block[i]) - static_cast<unsigned>('0');
      if (digit < 10) {
        value = value * 10 + digit;
        in_number = true;
      } else if (in_number) {
        sum += value;
        ++count;
        value = 0;
        in_number = false;
      }
    }
  }
  if (in_number) {
    sum += value;
    ++count;
  }
  std::printf("%llu %llu\n", static_cast<unsigned long long>(sum),
              static_cast<unsigned long long>(count));
  return std::ferror(in) ? 1 : 0;
}
