// Building a basis: the slack basis, a basis set at once, crashing columns into it, and the dual
// simplex that makes a warm start's basis feasible.
#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/base/knobs.h"
#include "solver/lp/simplex.h"

namespace binpack {

// Columns 1..rows are each demand row's surplus (-1) and each other row's slack (+1): a basis of
// them is its own inverse, up to the signs.
void Simplex::unit_basis() {
  const std::size_t n = rows_;
  std::fill(is_basic_.begin(), is_basic_.end(), 0);
  inverse_.assign(n * n, 0.0);
  for (std::size_t r = 0; r < n; ++r) {
    basic_[r] = 1 + r;
    is_basic_[1 + r] = 1;
    inverse_[r * n + r] = r < demand_rows_ ? -1.0 : 1.0;
  }
}

void Simplex::set_basis(const std::vector<std::size_t>& basic) {
  std::fill(is_basic_.begin(), is_basic_.end(), 0);
  basic_ = basic;
  mark_basis();
}

void Simplex::mark_basis() {
  for (const std::size_t j : basic_) is_basic_[j] = 1;
}

// Brings column q into a basis being built from unit columns, in place of the unit column of the
// row where q, times the inverse so far, is largest; leaves it out when it depends on the columns
// brought in before.
void Simplex::crash(std::size_t q) {
  if (is_basic_[q]) return;
  transform(q);
  const std::size_t n = rows_;
  std::size_t best = n;
  double largest = knobs::CRASH_PIVOT_MIN;
  for (std::size_t r = 0; r < n; ++r) {
    if (basic_[r] == 0 || basic_[r] > n) continue;  // not a surplus or slack any more
    if (std::fabs(work_[r]) > largest) {
      largest = std::fabs(work_[r]);
      best = r;
    }
  }
  if (best < n) pivot(best, q, false);
}

// The dual simplex, from a basis whose values may be negative: the most negative leaves, and the
// column whose reduced cost reaches zero first as the duals move enters. Columns that price out
// under the first duals stay out until the basis is feasible, so that those duals are feasible
// for the columns that may enter. False when the basis is not feasible within `allowance` pivots,
// or no column can enter; *spent counts the pivots either way.
bool Simplex::restore_feasibility(std::int64_t allowance, std::int64_t* spent) {
  const std::size_t n = rows_;
  std::vector<double>& dual = dual_;
  dual.resize(n);
  duals(dual);
  left_out_.assign(cost_.size(), 0);
  for (std::size_t j = 0; j < cost_.size(); ++j) {
    if (!is_basic_[j]) left_out_[j] = reduced_cost(j, dual) < -knobs::TOLERANCE ? 1 : 0;
  }
  for (*spent = 0;; ++*spent) {
    tick(poll_);
    std::size_t leaving = n;
    double lowest = -knobs::NEGATIVE_MARGIN;
    for (std::size_t r = 0; r < n; ++r) {
      if (value_[r] < lowest) {
        lowest = value_[r];
        leaving = r;
      }
    }
    if (leaving == n) return true;
    if (*spent == allowance) return false;
    if (*spent > 0) duals(dual);
    // The leaving row of the inverse times each column: those below zero can enter. The one
    // whose reduced cost per unit of that reaches zero first keeps the duals feasible; among
    // ties, the largest entry is the steadiest pivot.
    std::vector<double>& lead = lead_;
    lead.resize(n);
    for (std::size_t j = 0; j < n; ++j) lead[j] = inverse_[j * n + leaving];
    std::size_t entering = cost_.size();
    double best_ratio = 0.0;
    double best_entry = 0.0;
    for (std::size_t j = 0; j < cost_.size(); ++j) {
      if (is_basic_[j] || left_out_[j]) continue;
      double entry = 0.0;
      double reduced = cost_[j];
      for (std::size_t e = j == 0 ? 0 : nonzero_end_[j - 1]; e < nonzero_end_[j]; ++e) {
        entry += lead[nonzero_[e].row] * nonzero_[e].value;
        reduced -= dual[nonzero_[e].row] * nonzero_[e].value;
      }
      if (entry >= -knobs::TOLERANCE) continue;
      const double ratio = std::max(0.0, reduced) / -entry;
      if (entering == cost_.size() || ratio < best_ratio - knobs::RATIO_TIE ||
          (ratio <= best_ratio + knobs::RATIO_TIE && -entry > best_entry)) {
        entering = j;
        best_ratio = ratio;
        best_entry = -entry;
      }
    }
    if (entering == cost_.size()) return false;  // no basis of these columns is feasible
    transform(entering);
    pivot(leaving, entering, false);
  }
}

}  // namespace binpack
