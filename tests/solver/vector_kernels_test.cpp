// The dense kernels against the plain loops they replace, bit for bit: whichever build of them
// the processor runs, the LP must take the same pivots and prove the same nodes.
#include "solver/base/vector_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "instance_families.h"

namespace binpack {
namespace {

using testing::Random;
using testing::uniform;

// Values with fractions, of both signs, and some exact zeros, as an LP's inverse holds.
double value(Random& random) {
  if (uniform(random, 0, 4) == 0) return 0.0;
  return uniform(random, -1'000'000, 1'000'000) / 997.0;
}

TEST(VectorKernels, EliminateIsThePlainRowOperationWithinTheSpanOnly) {
  Random random(20261215);
  for (int round = 0; round < 200; ++round) {
    const auto n = static_cast<std::size_t>(uniform(random, 1, 70));
    std::vector<double> matrix(n * n);
    std::vector<double> factor(n);
    for (double& v : matrix) v = value(random);
    for (double& f : factor) f = value(random);
    const auto skip =
        static_cast<std::size_t>(uniform(random, 0, static_cast<std::int32_t>(n) - 1));
    const auto begin = static_cast<std::size_t>(uniform(random, 0, static_cast<std::int32_t>(n)));
    const auto end = static_cast<std::size_t>(
        uniform(random, static_cast<std::int32_t>(begin), static_cast<std::int32_t>(n)));
    // The lead is the skipped row itself, as in a pivot.
    std::vector<double> expected = matrix;
    const std::vector<double> lead(matrix.begin() + static_cast<std::ptrdiff_t>(skip * n),
                                   matrix.begin() + static_cast<std::ptrdiff_t>(skip * n + n));
    for (std::size_t i = 0; i < n; ++i) {
      if (i == skip || factor[i] == 0.0) continue;
      for (std::size_t j = begin; j < end; ++j) expected[i * n + j] -= factor[i] * lead[j];
    }
    eliminate(matrix.data(), n, n, factor.data(), skip, &matrix[skip * n], begin, end);
    ASSERT_EQ(0, std::memcmp(expected.data(), matrix.data(), n * n * sizeof(double)))
        << "n " << n << " skip " << skip << " span " << begin << ".." << end;
  }
}

TEST(VectorKernels, FoldPieceTakesTheBetterOfWithoutAndWith) {
  Random random(7);
  for (int round = 0; round < 200; ++round) {
    const auto entries = static_cast<std::size_t>(uniform(random, 1, 300));
    const auto step =
        static_cast<std::size_t>(uniform(random, 1, static_cast<std::int32_t>(entries)));
    const double gain = uniform(random, 0, 1'000'000);
    std::vector<double> in(entries);
    for (double& v : in) v = uniform(random, 0, 1 << 30);
    std::vector<double> out(entries, -1.0);
    std::vector<double> expected(entries, -1.0);
    for (std::size_t u = step; u < entries; ++u) expected[u] = std::max(in[u], in[u - step] + gain);
    fold_piece(in.data(), out.data(), step, entries, step, gain);
    ASSERT_EQ(expected, out) << "entries " << entries << " step " << step;
  }
}

}  // namespace
}  // namespace binpack
