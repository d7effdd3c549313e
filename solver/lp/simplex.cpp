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
// basic values. False when the basis is numerically singular.
//
// The inverse is eliminated by rows, where the many rows that hold a zero in the pivot's column
// are skipped, and then stored by columns for the pivots and transforms. The basis beside it
// only decides the pivots and the factors, by values whose zeros' signs never reach the inverse:
// it is eliminated by columns, only those whose entry in the pivot row is not zero and only
// from the pivot's column on. A basic unit column (a surplus or slack, one entry of +-1) is not
// eliminated at all: the same row operations make it what they make of that row's unit column
// in the inverse, up to its sign, and it is read from there when its turn comes.
bool Simplex::refactor() {
  const std::size_t n = rows_;
  std::vector<double>& basis = basis_by_columns_;
  std::vector<double>& inverse = inverse_by_rows_;
  std::vector<double>& factor = factor_;  // column c of the basis, as the elimination of c finds it
  std::vector<std::size_t>& unit_row = unit_row_;
  std::vector<double>& unit_sign = unit_sign_;
  basis.resize(n * n);
  factor.resize(n);
  unit_row.resize(n);
  unit_sign.resize(n);
  std::vector<std::size_t>& kept = eliminated_;
  kept.clear();
  for (std::size_t r = 0; r < n; ++r) {
    const std::size_t j = basic_[r];
    const std::size_t first = j == 0 ? 0 : nonzero_end_[j - 1];
    const bool unit = nonzero_end_[j] - first == 1 && std::fabs(nonzero_[first].value) == 1.0;
    unit_row[r] = unit ? nonzero_[first].row : n;
    unit_sign[r] = unit ? nonzero_[first].value : 0.0;
    if (!unit) {
      std::copy_n(column(j), n, &basis[r * n]);
      kept.push_back(r);
    }
  }
  std::size_t next_kept = 0;
  inverse.assign(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) inverse[i * n + i] = 1.0;
  for (std::size_t c = 0; c < n; ++c) {
    tick(poll_);
    double* pivot_column = &basis[c * n];
    if (unit_row[c] < n) {
      for (std::size_t i = 0; i < n; ++i) {
        pivot_column[i] = unit_sign[c] * inverse[i * n + unit_row[c]];
      }
    }
    std::size_t best = c;
    for (std::size_t i = c + 1; i < n; ++i) {
      if (std::fabs(pivot_column[i]) > std::fabs(pivot_column[best])) best = i;
    }
    if (std::fabs(pivot_column[best]) < knobs::SINGULAR_PIVOT) return false;
    // The basic columns after c that are eliminated here, in order.
    while (next_kept < kept.size() && kept[next_kept] <= c) ++next_kept;
    if (best != c) {
      std::swap(pivot_column[c], pivot_column[best]);
      for (std::size_t k = next_kept; k < kept.size(); ++k) {
        std::swap(basis[kept[k] * n + c], basis[kept[k] * n + best]);
      }
      std::swap_ranges(&inverse[c * n], &inverse[c * n] + n, &inverse[best * n]);
    }
    // The pivot row is zero in its inverse outside [low, high): the updates skip what would
    // subtract zero.
    const double p = pivot_column[c];
    const auto [low, high] = nonzero_span(&inverse[c * n], n);
    for (std::size_t j = low; j < high; ++j) inverse[c * n + j] /= p;
    for (std::size_t i = 0; i < n; ++i) factor[i] = pivot_column[i];
    factor[c] = 0.0;  // the pivot row stays as it is
    for (std::size_t k = next_kept; k < kept.size(); ++k) {
      double* col = &basis[kept[k] * n];
      col[c] /= p;
      if (col[c] != 0.0) add_scaled(col, factor.data(), -col[c], n);
    }
    eliminate(inverse.data(), n, n, factor.data(), c, &inverse[c * n], low, high);
  }
  // Transposed in tiles, which keep both sides' lines in the cache.
  inverse_.resize(n * n);
  constexpr std::size_t tile = 8;
  for (std::size_t r0 = 0; r0 < n; r0 += tile) {
    for (std::size_t i0 = 0; i0 < n; i0 += tile) {
      for (std::size_t r = r0; r < std::min(n, r0 + tile); ++r) {
        for (std::size_t i = i0; i < std::min(n, i0 + tile); ++i) {
          inverse_[i * n + r] = inverse[r * n + i];
        }
      }
    }
  }
  set_values(0.0);
  return true;
}

void Simplex::pivot(std::size_t leaving_row, std::size_t entering, bool feasible) {
  const std::size_t n = rows_;
  const double p = work_[leaving_row];
  // The lead row's nonzeros, one per column of the inverse, often span half its width: the
  // columns outside are left alone.
  std::size_t low = 0;
  while (low < n && inverse_[low * n + leaving_row] == 0.0) ++low;
  std::size_t high = n;
  while (high > low && inverse_[(high - 1) * n + leaving_row] == 0.0) --high;
  value_[leaving_row] /= p;
  // The lead row is divided by the pivot column by column, as each is eliminated; the columns
  // where it is zero are left alone. Rows whose factor is zero subtract nothing; the rows
  // outside the factors' span, often most of them while a crash builds a basis, are not
  // visited at all, and where few rows have a factor, over a wide span, each column visits
  // those rows only.
  factor_.assign(work_.begin(), work_.end());
  factor_[leaving_row] = 0.0;
  factor_rows_.resize(n);
  std::size_t count = 0;  // listed without a branch, which would be taken about half the time
  for (std::size_t i = 0; i < n; ++i) {
    factor_rows_[count] = i;
    count += factor_[i] != 0.0 ? 1 : 0;
  }
  if (count > 0) {
    const std::size_t first_row = factor_rows_[0];
    const std::size_t end_row = factor_rows_[count - 1] + 1;
    if (count * knobs::SPARSE_FACTOR_SHARE < end_row - first_row) {
      eliminate_listed_rows(inverse_.data(), n, factor_rows_.data(), count, factor_.data(),
                            leaving_row, p, low, high);
    } else {
      eliminate_columns(inverse_.data(), n, first_row, end_row, factor_.data(), leaving_row, p, low,
                        high);
    }
  } else {
    for (std::size_t j = low; j < high; ++j) inverse_[j * n + leaving_row] /= p;
  }
  // A feasible basis stays feasible: rounding must not take a value below zero.
  const double lowest = feasible ? 0.0 : -HUGE_VAL;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = factor_rows_[k];
    value_[i] = std::max(lowest, value_[i] - factor_[i] * value_[leaving_row]);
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
  // First, without a branch, the rows with a positive entry and every row's ratio, where the
  // divisions vectorise (a row without one divides by the tolerance, never by zero); about half
  // of the rows have one, in no order a branch could predict.
  std::vector<double>& rate = rate_;
  std::vector<std::size_t>& positive = positive_;
  rate.resize(n);
  positive.resize(n);
  for (std::size_t r = 0; r < n; ++r) rate[r] = value_[r] / std::max(work_[r], knobs::TOLERANCE);
  std::size_t count = 0;
  for (std::size_t r = 0; r < n; ++r) {
    positive[count] = r;
    count += work_[r] > knobs::TOLERANCE ? 1 : 0;
  }
  std::size_t leaving = n;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t r = positive[k];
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
