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

// The elimination by columns against eliminate() on the transposed matrix: the same values to
// the bit, though a zero may differ in sign. Factors and leads hold zeros of both signs, and so
// does the matrix; the factors' rows are listed or bounded as a pivot bounds them.
TEST(VectorKernels, EliminateColumnsIsEliminateOnTheTranspose) {
  Random random(20270104);
  for (int round = 0; round < 300; ++round) {
    const auto n = static_cast<std::size_t>(uniform(random, 1, 70));
    const auto last = static_cast<std::int32_t>(n) - 1;
    std::vector<double> by_rows(n * n);
    std::vector<double> factor(n);
    for (double& v : by_rows) v = uniform(random, 0, 5) == 0 ? -0.0 : value(random);
    for (double& f : factor) f = uniform(random, 0, 5) == 0 ? -0.0 : value(random);
    const auto skip = static_cast<std::size_t>(uniform(random, 0, last));
    const auto begin = static_cast<std::size_t>(uniform(random, 0, static_cast<std::int32_t>(n)));
    const auto end = static_cast<std::size_t>(
        uniform(random, static_cast<std::int32_t>(begin), static_cast<std::int32_t>(n)));
    // The lead row is zero outside the span, which a plain pivot takes as its nonzeros' span.
    for (std::size_t j = 0; j < n; ++j) {
      if (j < begin || j >= end) by_rows[skip * n + j] = uniform(random, 0, 1) == 0 ? 0.0 : -0.0;
    }
    std::vector<double> zeroed(n);
    std::vector<std::size_t> listed;
    for (std::size_t i = 0; i < n; ++i) {
      const bool zero = i == skip || factor[i] == 0.0;
      zeroed[i] = zero ? 0.0 : factor[i];
      if (!zero) listed.push_back(i);
    }
    std::vector<double> by_columns(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) by_columns[j * n + i] = by_rows[i * n + j];
    }
    std::vector<double> by_list = by_columns;
    // The pivot's row divided by its pivot within the span only, as a plain pivot divides it.
    const double divisor = value(random) + 0.5;
    for (std::size_t j = begin; j < end; ++j) by_rows[skip * n + j] /= divisor;
    eliminate(by_rows.data(), n, n, factor.data(), skip, &by_rows[skip * n], begin, end);
    if (!listed.empty()) {
      eliminate_columns(by_columns.data(), n, listed.front(), listed.back() + 1, zeroed.data(),
                        skip, divisor, begin, end);
      eliminate_listed_rows(by_list.data(), n, listed.data(), listed.size(), zeroed.data(), skip,
                            divisor, begin, end);
    } else {  // as a pivot does: only the division
      for (std::size_t j = begin; j < end; ++j) by_columns[j * n + skip] /= divisor;
      by_list = by_columns;
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        const double expected = by_rows[i * n + j];
        for (const double got : {by_columns[j * n + i], by_list[j * n + i]}) {
          ASSERT_EQ(expected, got)  // exact, and true of zeros of either sign
              << "n " << n << " skip " << skip << " span " << begin << ".." << end << " entry ("
              << i << ", " << j << "): " << got << " against " << expected;
        }
      }
    }
  }
}

TEST(VectorKernels, AddScaledIsThePlainSumInTheOrderOfTheTerms) {
  Random random(11);
  for (int round = 0; round < 200; ++round) {
    const auto n = static_cast<std::size_t>(uniform(random, 1, 300));
    std::vector<double> out(n, 0.0);
    std::vector<double> expected(n, 0.0);
    for (int term = 0; term < 4; ++term) {
      std::vector<double> column(n);
      for (double& v : column) v = value(random);
      const double scale = value(random);
      for (std::size_t i = 0; i < n; ++i) expected[i] += scale * column[i];
      add_scaled(out.data(), column.data(), scale, n);
    }
    ASSERT_EQ(0, std::memcmp(expected.data(), out.data(), n * sizeof(double))) << "n " << n;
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
