#include "solver/lp/simplex.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>
#include <utility>

#include "solver/base/knobs.h"
#include "solver/base/vector_kernels.h"

namespace binpack {

namespace {

// The span [low, high) of a row's nonzeros, (n, n) when it has none. Outside it an elimination
// by the row would subtract zeros, and a division by its pivot would leave zeros.
std::pair<std::size_t, std::size_t> nonzero_span(const double* row, std::size_t n) {
  std::size_t low = 0;
  while (low < n && row[low] == 0.0) ++low;
  std::size_t high = n;
  while (high > low && row[high - 1] == 0.0) --high;
  return {low, high};
}

}  // namespace

void Simplex::start(std::size_t rows, std::size_t demand_rows) {
  rows_ = rows;
  demand_rows_ = demand_rows;
  columns_.clear();
  cost_.clear();
  is_basic_.clear();
  nonzero_.clear();
  nonzero_end_.clear();
  rhs_.assign(rows, 0.0);
  value_.assign(rows, 0.0);
  work_.resize(rows);
}

void Simplex::clamp_values() {
  for (double& v : value_) v = std::max(0.0, v);
}

std::size_t Simplex::add_column(double cost) {
  const std::size_t j = cost_.size();
  cost_.push_back(cost);
  is_basic_.push_back(0);
  columns_.resize((j + 1) * rows_, 0.0);
  return j;
}

// Notes the entries of column j, just written, with their rows: pricing and the transform of the
// entering column read only those.
void Simplex::index_column(std::size_t j) {
  assert(j == nonzero_end_.size());
  const double* col = column(j);
  for (std::size_t i = 0; i < rows_; ++i) {
    if (col[i] != 0.0) nonzero_.push_back({static_cast<std::uint32_t>(i), col[i]});
  }
  nonzero_end_.push_back(nonzero_.size());
}

// Inverts the basis afresh by Gauss-Jordan elimination with partial pivoting and recomputes the
// basic values. False when the basis is numerically singular. The elimination runs on rows,
// where it skips the many rows that hold a zero in the pivot's column; the inverse is then
// stored by columns for the pivots and transforms.
bool Simplex::refactor() {
  const std::size_t n = rows_;
  std::vector<double>& basis = basis_rows_;
  std::vector<double>& inverse = inverse_rows_;
  std::vector<double>& factor = factor_;  // column c of the basis, as the elimination of c finds it
  basis.resize(n * n);
  factor.resize(n);
  for (std::size_t r = 0; r < n; ++r) {
    const double* col = column(basic_[r]);
    for (std::size_t i = 0; i < n; ++i) basis[i * n + r] = col[i];
  }
  inverse.assign(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) inverse[i * n + i] = 1.0;
  for (std::size_t c = 0; c < n; ++c) {
    tick(poll_);
    std::size_t best = c;
    for (std::size_t i = c + 1; i < n; ++i) {
      if (std::fabs(basis[i * n + c]) > std::fabs(basis[best * n + c])) best = i;
    }
    if (std::fabs(basis[best * n + c]) < knobs::SINGULAR_PIVOT) return false;
    if (best != c) {
      std::swap_ranges(&basis[c * n], &basis[c * n] + n, &basis[best * n]);
      std::swap_ranges(&inverse[c * n], &inverse[c * n] + n, &inverse[best * n]);
    }
    // The pivot row is zero in the basis's columns before c, which are unit columns by now, and
    // zero in its inverse outside [low, high): the updates skip what would subtract zero.
    const double p = basis[c * n + c];
    const auto [low, high] = nonzero_span(&inverse[c * n], n);
    for (std::size_t j = c; j < n; ++j) basis[c * n + j] /= p;
    for (std::size_t j = low; j < high; ++j) inverse[c * n + j] /= p;
    for (std::size_t i = 0; i < n; ++i) factor[i] = basis[i * n + c];
    eliminate(basis.data(), n, n, factor.data(), c, &basis[c * n], c, n);
    eliminate(inverse.data(), n, n, factor.data(), c, &inverse[c * n], low, high);
  }
  inverse_.resize(n * n);
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t i = 0; i < n; ++i) inverse_[i * n + r] = inverse[r * n + i];
  }
  set_values(0.0);
  return true;
}

void Simplex::pivot(std::size_t leaving_row, std::size_t entering, bool feasible) {
  const std::size_t n = rows_;
  const double p = work_[leaving_row];
  // The lead row's nonzeros, one per column of the inverse, often span half its width: the
  // updates skip the columns where they would subtract zero.
  std::size_t low = 0;
  while (low < n && inverse_[low * n + leaving_row] == 0.0) ++low;
  std::size_t high = n;
  while (high > low && inverse_[(high - 1) * n + leaving_row] == 0.0) --high;
  for (std::size_t j = low; j < high; ++j) inverse_[j * n + leaving_row] /= p;
  value_[leaving_row] /= p;
  factor_plus_.resize(n);
  factor_minus_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const bool zero = i == leaving_row || work_[i] == 0.0;
    factor_plus_[i] = zero ? 0.0 : work_[i];
    factor_minus_[i] = zero ? -0.0 : work_[i];
  }
  eliminate_columns(inverse_.data(), n, n, factor_plus_.data(), factor_minus_.data(), leaving_row,
                    low, high);
  // A feasible basis stays feasible: rounding must not take a value below zero.
  const double lowest = feasible ? 0.0 : -HUGE_VAL;
  for (std::size_t i = 0; i < n; ++i) {
    const double f = work_[i];
    if (i == leaving_row || f == 0.0) continue;
    value_[i] = std::max(lowest, value_[i] - f * value_[leaving_row]);
  }
  is_basic_[basic_[leaving_row]] = 0;
  is_basic_[entering] = 1;
  basic_[leaving_row] = entering;
  ++pivots_;
}

// Drops the oldest patterns that are not basic, keeping the first `kept` columns and at most
// `spare` non-basic patterns.
void Simplex::compact(std::size_t kept, std::size_t spare) {
  std::vector<char> keep(cost_.size(), 0);
  for (std::size_t j = 0; j < kept && j < cost_.size(); ++j) keep[j] = 1;
  for (std::size_t j = cost_.size(); j-- > kept;) {
    if (is_basic_[j]) {
      keep[j] = 1;
    } else if (spare > 0) {
      keep[j] = 1;
      --spare;
    }
  }
  std::vector<std::size_t> moved(cost_.size(), cost_.size());
  std::size_t next = 0;
  std::size_t next_nonzero = 0;  // where the next kept column's entries go in nonzero_
  std::vector<char> basic(cost_.size(), 0);
  for (std::size_t j = 0; j < cost_.size(); ++j) {
    if (!keep[j]) continue;
    const std::size_t first = j == 0 ? 0 : nonzero_end_[j - 1];
    const std::size_t last = nonzero_end_[j];
    if (next != j) {
      std::copy_n(column(j), rows_, column(next));
      cost_[next] = cost_[j];
      std::copy(nonzero_.begin() + static_cast<std::ptrdiff_t>(first),
                nonzero_.begin() + static_cast<std::ptrdiff_t>(last),
                nonzero_.begin() + static_cast<std::ptrdiff_t>(next_nonzero));
    }
    next_nonzero += last - first;
    nonzero_end_[next] = next_nonzero;
    basic[next] = is_basic_[j];
    moved[j] = next++;
  }
  cost_.resize(next);
  columns_.resize(next * rows_);
  nonzero_.resize(next_nonzero);
  nonzero_end_.resize(next);
  is_basic_.assign(basic.begin(), basic.begin() + static_cast<std::ptrdiff_t>(next));
  for (std::size_t& j : basic_) j = moved[j];
}

// The non-basic column from `from` on with the most negative reduced cost, or with `first`, the
// first one with a negative reduced cost; {cost_.size(), 0} when none has one.
Simplex::Candidate Simplex::best_column(std::size_t from, const std::vector<double>& dual,
                                        bool first) {
  Candidate best{cost_.size(), -knobs::TOLERANCE};
  for (std::size_t j = from; j < cost_.size(); ++j) {
    if (is_basic_[j]) continue;
    const double reduced = reduced_cost(j, dual);
    if (reduced < best.reduced) {
      best = {j, reduced};
      if (first) break;
    }
  }
  if (best.column == cost_.size()) best.reduced = 0.0;
  return best;
}

// Column j's cost less its entries weighed by `dual`.
double Simplex::reduced_cost(std::size_t j, const std::vector<double>& dual) const {
  double reduced = cost_[j];
  for (std::size_t e = j == 0 ? 0 : nonzero_end_[j - 1]; e < nonzero_end_[j]; ++e) {
    reduced -= dual[nonzero_[e].row] * nonzero_[e].value;
  }
  return reduced;
}

// The basic values afresh: the inverse times the demands (the room classes' rows ask for zero),
// none below `lowest`.
void Simplex::set_values(double lowest) {
  const std::size_t n = rows_;
  const std::size_t m = demand_rows_;
  std::fill(value_.begin(), value_.end(), 0.0);
  for (std::size_t i = 0; i < m; ++i) add_scaled(value_.data(), &inverse_[i * n], rhs_[i], n);
  for (double& v : value_) v = std::max(lowest, v);
}

// work_ = the inverse times column q.
void Simplex::transform(std::size_t q) {
  const std::size_t n = rows_;
  const std::size_t first = q == 0 ? 0 : nonzero_end_[q - 1];
  std::fill(work_.begin(), work_.end(), 0.0);
  for (std::size_t e = first; e < nonzero_end_[q]; ++e) {
    add_scaled(work_.data(), &inverse_[nonzero_[e].row * n], nonzero_[e].value, n);
  }
}

// The duals of the current basis into `dual`; returns the basic solution's cost, t. Only t
// costs anything, so the duals are its row of the inverse.
double Simplex::duals(std::vector<double>& dual) const {
  const std::size_t n = rows_;
  double objective = 0.0;
  std::fill(dual.begin(), dual.end(), 0.0);
  for (std::size_t r = 0; r < n; ++r) {
    if (cost_[basic_[r]] == 0.0) continue;
    objective += cost_[basic_[r]] * value_[r];
    for (std::size_t j = 0; j < n; ++j) dual[j] += cost_[basic_[r]] * inverse_[j * n + r];
  }
  return objective;
}

// The ratio test: the row that leaves the basis when the column in work_ enters, the one whose
// basic value reaches zero first as the column grows; among ties (within knobs::RATIO_TIE) the
// one whose basic column comes first, which with Bland's entering rule cannot cycle. Post: that
// row and in `ratio` the entering column's value, or rows_ when no entry is positive.
std::size_t Simplex::ratio_test(double& ratio) {
  const std::size_t n = rows_;
  // Every row's ratio first, where the divisions vectorise; only the rows with a positive entry
  // count, and the others divide by the tolerance so as never to divide by zero.
  std::vector<double>& rate = rate_;
  rate.resize(n);
  for (std::size_t r = 0; r < n; ++r) rate[r] = value_[r] / std::max(work_[r], knobs::TOLERANCE);
  std::size_t leaving = n;
  for (std::size_t r = 0; r < n; ++r) {
    if (work_[r] <= knobs::TOLERANCE) continue;
    const double t = rate[r];
    if (leaving == n || t < ratio - knobs::RATIO_TIE ||
        (t <= ratio + knobs::RATIO_TIE && basic_[r] < basic_[leaving])) {
      leaving = r;
      ratio = t;
    }
  }
  return leaving;
}

}  // namespace binpack
