// The simplex engine on its own, on small LPs whose optimum and duals are known: the dual
// simplex from the slack basis, the primal iterations to the optimum, the duals that certify it,
// and a singular basis refused.
#include "solver/lp/simplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace binpack {
namespace {

struct Column {
  double cost;
  std::vector<std::pair<std::size_t, double>> entries;
};

// An LP in the layout the engine assumes: `rows` demand rows with right-hand side `rhs`, column
// 0 first, then a surplus (-1) per row as columns 1..rows, then the rest.
void build(Simplex& lp, const std::vector<double>& rhs, const Column& first,
           const std::vector<Column>& rest) {
  const std::size_t rows = rhs.size();
  lp.start(rows, rows);
  for (std::size_t r = 0; r < rows; ++r) lp.set_rhs(r, rhs[r]);
  std::vector<Column> columns{first};
  for (std::size_t r = 0; r < rows; ++r) columns.push_back({0.0, {{r, -1.0}}});
  columns.insert(columns.end(), rest.begin(), rest.end());
  for (const Column& c : columns) {
    const std::size_t j = lp.add_column(c.cost);
    for (const auto& [row, value] : c.entries) lp.column(j)[row] = value;
    lp.index_column(j);
  }
}

// From the slack basis through the dual simplex to a feasible basis, then primal pivots by the
// most negative reduced cost to the optimum. Returns the optimal cost.
double solve(Simplex& lp, std::vector<double>& dual) {
  lp.clear_basis();
  lp.unit_basis();
  lp.set_values(-HUGE_VAL);
  std::int64_t spent = 0;
  EXPECT_TRUE(lp.restore_feasibility(100, &spent));
  EXPECT_GT(spent, 0);  // the slack basis meets no positive demand
  lp.clamp_values();
  dual.assign(lp.rows(), 0.0);
  for (int step = 0; step < 100; ++step) {
    const double cost = lp.duals(dual);
    const Simplex::Candidate entering = lp.best_column(0, dual, false);
    if (entering.column == lp.columns()) return cost;
    lp.transform(entering.column);
    double ratio = 0.0;
    const std::size_t leaving = lp.ratio_test(ratio);
    EXPECT_LT(leaving, lp.rows()) << "unbounded";
    if (leaving == lp.rows()) return -HUGE_VAL;
    lp.pivot(leaving, entering.column);
  }
  ADD_FAILURE() << "no optimum within 100 pivots";
  return HUGE_VAL;
}

// min 2a + 3b + 4c with a + c >= 4, b + c >= 3: c = 3, a = 1, cost 14; duals (2, 2).
TEST(Simplex, ReachesTheOptimumWithDualsThatCertifyIt) {
  Simplex lp;
  build(lp, {4.0, 3.0}, {2.0, {{0, 1.0}}}, {{3.0, {{1, 1.0}}}, {4.0, {{0, 1.0}, {1, 1.0}}}});
  std::vector<double> dual;
  EXPECT_NEAR(solve(lp, dual), 14.0, 1e-9);
  ASSERT_EQ(dual.size(), 2u);
  EXPECT_NEAR(dual[0], 2.0, 1e-9);
  EXPECT_NEAR(dual[1], 2.0, 1e-9);
  // Dual feasible: no column prices out; and the dual objective meets the primal one.
  for (std::size_t j = 0; j < lp.columns(); ++j) {
    EXPECT_GE(lp.reduced_cost(j, dual), -1e-9) << "column " << j;
  }
  EXPECT_NEAR(4.0 * dual[0] + 3.0 * dual[1], 14.0, 1e-9);
  // A fresh inversion of the optimal basis gives the same solution.
  ASSERT_TRUE(lp.refactor());
  EXPECT_NEAR(lp.duals(dual), 14.0, 1e-9);
  EXPECT_TRUE(lp.is_basic(0));
  EXPECT_TRUE(lp.is_basic(4));
}

// The same LP with c made dearer than a and b together: a = 4, b = 3, cost 17, and c left out.
TEST(Simplex, LeavesOutAColumnThatDoesNotPay) {
  Simplex lp;
  build(lp, {4.0, 3.0}, {2.0, {{0, 1.0}}}, {{3.0, {{1, 1.0}}}, {6.0, {{0, 1.0}, {1, 1.0}}}});
  std::vector<double> dual;
  EXPECT_NEAR(solve(lp, dual), 17.0, 1e-9);
  EXPECT_FALSE(lp.is_basic(4));
  EXPECT_NEAR(lp.reduced_cost(4, dual), 1.0, 1e-9);
}

// Pivots count over the run; those that only build a basis can be taken back.
TEST(Simplex, CountsPivotsAndTakesBackThoseOfABasisBuilt) {
  Simplex lp;
  build(lp, {4.0, 3.0}, {2.0, {{0, 1.0}}}, {{3.0, {{1, 1.0}}}, {4.0, {{0, 1.0}, {1, 1.0}}}});
  lp.clear_basis();
  lp.unit_basis();
  const std::uint64_t before = lp.pivots();
  lp.crash(4);  // c replaces the surplus of the row where it is largest
  EXPECT_TRUE(lp.is_basic(4));
  EXPECT_EQ(lp.pivots(), before + 1);
  lp.uncount_pivots(before);
  EXPECT_EQ(lp.pivots(), before);
}

TEST(Simplex, RefusesASingularBasis) {
  Simplex lp;
  // Column 4 repeats column 0.
  build(lp, {4.0, 3.0}, {2.0, {{0, 1.0}}}, {{3.0, {{1, 1.0}}}, {2.0, {{0, 1.0}}}});
  lp.clear_basis();
  lp.set_basis({0, 4});
  EXPECT_FALSE(lp.refactor());
  lp.set_basis({0, 3});
  EXPECT_TRUE(lp.refactor());
}

}  // namespace
}  // namespace binpack
