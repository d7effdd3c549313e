// The simplex's inverse, kept by columns and inverted by a mixed elimination, against the plain
// row-major Gauss-Jordan inversion and row-operation pivot that it replaces, value for value to
// the bit (a zero may differ in sign, which nothing reads): the LP must take the same pivots and
// give the same duals, and so prove the same nodes. The bases mix unit columns (surpluses and
// slacks, which the inversion reads off the inverse) with sparse columns of small counts, and
// negative entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "instance_families.h"
#include "solver/lp/simplex.h"

namespace binpack {
namespace {

using testing::Random;
using testing::uniform;

// The inverse, row-major, as the plain algorithms hold it.
struct Plain {
  std::size_t n = 0;
  std::vector<double> inverse;

  // Gauss-Jordan with partial pivoting on the basis whose column r is basis[r]; every row
  // operation skips the rows whose factor is zero and the lead's zeros at either end.
  bool invert(const std::vector<std::vector<double>>& columns) {
    n = columns.size();
    std::vector<double> b(n * n);
    for (std::size_t r = 0; r < n; ++r) {
      for (std::size_t i = 0; i < n; ++i) b[i * n + r] = columns[r][i];
    }
    inverse.assign(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) inverse[i * n + i] = 1.0;
    for (std::size_t c = 0; c < n; ++c) {
      std::size_t best = c;
      for (std::size_t i = c + 1; i < n; ++i) {
        if (std::fabs(b[i * n + c]) > std::fabs(b[best * n + c])) best = i;
      }
      if (std::fabs(b[best * n + c]) < 1e-11) return false;
      for (std::size_t j = 0; j < n; ++j) {
        std::swap(b[c * n + j], b[best * n + j]);
        std::swap(inverse[c * n + j], inverse[best * n + j]);
      }
      const double p = b[c * n + c];
      const auto [low, high] = span(&inverse[c * n]);
      for (std::size_t j = c; j < n; ++j) b[c * n + j] /= p;
      for (std::size_t j = low; j < high; ++j) inverse[c * n + j] /= p;
      std::vector<double> factor(n);
      for (std::size_t i = 0; i < n; ++i) factor[i] = b[i * n + c];
      subtract(b, factor, c, c, n);
      subtract(inverse, factor, c, low, high);
    }
    return true;
  }

  // The inverse times a column.
  std::vector<double> transform(const std::vector<double>& column) const {
    std::vector<double> work(n);
    for (std::size_t r = 0; r < n; ++r) {
      double u = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        if (column[i] != 0.0) u += inverse[r * n + i] * column[i];
      }
      work[r] = u;
    }
    return work;
  }

  void pivot(const std::vector<double>& work, std::size_t leaving) {
    const auto [low, high] = span(&inverse[leaving * n]);
    for (std::size_t j = low; j < high; ++j) inverse[leaving * n + j] /= work[leaving];
    subtract(inverse, work, leaving, low, high);
  }

  std::pair<std::size_t, std::size_t> span(const double* row) const {
    std::size_t low = 0;
    while (low < n && row[low] == 0.0) ++low;
    std::size_t high = n;
    while (high > low && row[high - 1] == 0.0) --high;
    return {low, high};
  }

  void subtract(std::vector<double>& m, const std::vector<double>& factor, std::size_t lead,
                std::size_t begin, std::size_t end) const {
    for (std::size_t i = 0; i < n; ++i) {
      if (i == lead || factor[i] == 0.0) continue;
      for (std::size_t j = begin; j < end; ++j) m[i * n + j] -= factor[i] * m[lead * n + j];
    }
  }
};

// An LP of `rows` rows: column 0, then a unit column per row (-1 for the first half, +1 after),
// then sparse columns of small counts, some negative, and a few fractions.
std::vector<std::vector<double>> random_columns(Random& random, std::size_t rows) {
  std::vector<std::vector<double>> columns;
  columns.emplace_back(rows, 0.0);
  for (std::size_t i = 0; i < rows; ++i) columns[0][i] = uniform(random, 0, 2) == 0 ? -3.0 : 0.0;
  for (std::size_t i = 0; i < rows; ++i) {
    columns.emplace_back(rows, 0.0);
    columns.back()[i] = i < rows / 2 ? -1.0 : 1.0;
  }
  for (std::size_t k = 0; k < 2 * rows; ++k) {
    columns.emplace_back(rows, 0.0);
    const std::int32_t entries = uniform(random, 1, 5);
    for (std::int32_t e = 0; e < entries; ++e) {
      const auto i =
          static_cast<std::size_t>(uniform(random, 0, static_cast<std::int32_t>(rows) - 1));
      const std::int32_t count = uniform(random, -2, 4);
      columns.back()[i] = uniform(random, 0, 9) == 0 ? count / 3.0 : count;
    }
  }
  return columns;
}

void expect_same_bits(const Simplex& lp, const Plain& plain, const char* when, int round) {
  for (std::size_t r = 0; r < plain.n; ++r) {
    for (std::size_t i = 0; i < plain.n; ++i) {
      const double a = lp.inverse(r, i);
      const double b = plain.inverse[r * plain.n + i];
      ASSERT_EQ(b, a)  // exact, and true of zeros of either sign
          << when << ", round " << round << ": entry (" << r << ", " << i << ") " << a
          << " against " << b;
    }
  }
}

TEST(SimplexInverse, InversionAndPivotsMatchThePlainRowOperationsBitForBit) {
  Random random(20270104);
  int inverted = 0;
  for (int round = 0; round < 300; ++round) {
    const auto rows = static_cast<std::size_t>(uniform(random, 1, 40));
    const std::vector<std::vector<double>> columns = random_columns(random, rows);
    Simplex lp;
    lp.start(rows, rows / 2);
    for (const std::vector<double>& c : columns) {
      const std::size_t j = lp.add_column(0.0);
      std::copy(c.begin(), c.end(), lp.column(j));
      lp.index_column(j);
    }
    // A basis of unit columns and others with an entry in their row, drawn at random, each
    // column at most once: mostly invertible.
    std::vector<std::size_t> basic(rows);
    std::vector<char> used(columns.size(), 0);
    const auto last = static_cast<std::int32_t>(columns.size()) - 1;
    for (std::size_t r = 0; r < rows; ++r) {
      std::size_t j = 1 + r;
      for (int draw = 0; draw < 50 && uniform(random, 0, 2) > 0; ++draw) {
        const auto k = static_cast<std::size_t>(uniform(random, 0, last));
        if (!used[k] && k != 1 + r && columns[k][r] != 0.0) {
          j = k;
          break;
        }
      }
      if (used[j]) j = 1 + r;
      used[j] = 1;
      basic[r] = j;
    }
    lp.set_basis(basic);
    std::vector<std::vector<double>> basis_columns;
    for (const std::size_t j : basic) basis_columns.push_back(columns[j]);
    Plain plain;
    const bool invertible = plain.invert(basis_columns);
    ASSERT_EQ(invertible, lp.refactor()) << "round " << round;
    if (!invertible) continue;
    ++inverted;
    expect_same_bits(lp, plain, "inverted", round);
    // Pivots on columns not in the basis, each leaving by the row of its largest entry.
    for (int step = 0; step < 12; ++step) {
      const auto q = static_cast<std::size_t>(
          uniform(random, 0, static_cast<std::int32_t>(columns.size()) - 1));
      if (lp.is_basic(q)) continue;
      const std::vector<double> work = plain.transform(columns[q]);
      std::size_t leaving = 0;
      for (std::size_t r = 1; r < rows; ++r) {
        if (std::fabs(work[r]) > std::fabs(work[leaving])) leaving = r;
      }
      if (std::fabs(work[leaving]) < 1e-3) continue;
      lp.transform(q);
      lp.pivot(leaving, q, false);
      plain.pivot(work, leaving);
      expect_same_bits(lp, plain, "pivoted", round);
    }
  }
  EXPECT_GT(inverted, 100);  // most bases drawn are invertible, so the comparison bites
}

}  // namespace
}  // namespace binpack
