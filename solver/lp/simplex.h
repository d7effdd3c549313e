// A revised simplex on a dense explicit inverse, for the pattern LP: minimise the cost of
// nonnegative column weights whose combination meets the right-hand side, row by row. Columns
// are added one at a time (the caller prices them), the basis is inverted afresh every so many
// pivots to keep rounding error from piling up, and a dual simplex restores feasibility after a
// warm start. It proves nothing itself: its duals are only a proposal, which the pattern LP
// checks in integers.
//
// The inverse is held by columns, so that the transform of a column sums a few whole columns
// and a pivot eliminates a column at a time, both at four doubles a step. Every entry still gets
// the operations of the plain row-major algorithms (Gauss-Jordan inversion, row-operation
// pivots), in their order, so the values are the same to the bit: the LP takes the same pivots
// and the pattern LP the same weights. Only a zero may differ in sign, where a plain loop would
// subtract a zero and these skip it; nothing here or in the pattern LP divides by a value that
// may be zero or reads a zero's sign, so no decision can tell.
//
// simplex.cpp holds the columns and the iteration (inversion, duals, pricing of the columns at
// hand, transform, ratio test, pivot); simplex_basis.cpp the building of a basis (the slack
// basis, crash, and the dual simplex after a warm start).
//
// Conventions the pattern LP relies on: column 0 is the objective's own column (the only one
// with a cost), columns 1..rows are the unit columns of a slack basis (a surplus, -1, for each
// of the first demand rows, a slack, +1, for each row after), which unit_basis() and crash()
// assume.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/base/stop_poll.h"

namespace binpack {

class Simplex {
 public:
  struct Candidate {
    std::size_t column;  // columns() when there is none
    double reduced;
  };

  // --- The LP: its rows, its right-hand side and its columns.
  // A new LP of `rows` rows, of which the first `demand_rows` have a right-hand side (zero until
  // set); no columns.
  void start(std::size_t rows, std::size_t demand_rows);
  void set_rhs(std::size_t row, double value) { rhs_[row] = value; }
  std::size_t rows() const { return rows_; }
  std::size_t columns() const { return cost_.size(); }
  // A new column, all zero, of cost `cost`; returns its index. Write its entries through
  // column(), then note them with index_column(), or, written in row order, one by one with
  // note_entry() and end_column().
  std::size_t add_column(double cost);
  double* column(std::size_t j) { return &columns_[j * rows_]; }
  const double* column(std::size_t j) const { return &columns_[j * rows_]; }
  void index_column(std::size_t j);
  void note_entry(std::size_t row, double value) {
    nonzero_.push_back({static_cast<std::uint32_t>(row), value});
  }
  void end_column() { nonzero_end_.push_back(nonzero_.size()); }
  // Drops the oldest columns that are not basic, keeping the first `kept` columns and at most
  // `spare` non-basic ones after them.
  void compact(std::size_t kept, std::size_t spare);

  // --- The basis.
  std::size_t basic(std::size_t row) const { return basic_[row]; }
  bool is_basic(std::size_t j) const { return is_basic_[j] != 0; }
  const std::vector<std::size_t>& basis() const { return basic_; }
  // A basis chosen row by row: clear_basis(), set_basic() per row, then mark_basis().
  void clear_basis() { basic_.assign(rows_, 0); }
  void set_basic(std::size_t row, std::size_t j) { basic_[row] = j; }
  void mark_basis();
  void set_basis(const std::vector<std::size_t>& basic);  // the same at once, still to invert
  // The basis of the unit columns 1..rows, inverted.
  void unit_basis();
  // Brings column q into a basis being built from unit columns, in place of the unit column of
  // the row where q, times the inverse so far, is largest; leaves it out when it depends on the
  // columns brought in before.
  void crash(std::size_t q);
  // Inverts the basis afresh and recomputes the basic values. False when it is singular.
  bool refactor();
  // Entry (r, i) of the basis inverse: row r belongs to the basic column of row r.
  double inverse(std::size_t r, std::size_t i) const { return inverse_[i * rows_ + r]; }
  // The basic values afresh from the inverse, none below `lowest`; clamp_values() lifts the
  // negative ones to zero.
  void set_values(double lowest);
  void clamp_values();

  // --- One iteration: the duals, the entering column, its transform, the ratio test, the pivot.
  // The duals of the current basis into `dual` (rows() long); returns the basic solution's cost.
  double duals(std::vector<double>& dual) const;
  // The non-basic column from `from` on with the most negative reduced cost, or with `first`
  // the first one with a negative reduced cost; {columns(), 0} when none has one.
  Candidate best_column(std::size_t from, const std::vector<double>& dual, bool first);
  double reduced_cost(std::size_t j, const std::vector<double>& dual) const;
  // The inverse times column q, for ratio_test() and pivot().
  void transform(std::size_t q);
  std::size_t ratio_test(double& ratio);
  // Pre: transform(entering) was the last transform. Unless `feasible`, basic values may be
  // negative and stay so.
  void pivot(std::size_t leaving_row, std::size_t entering, bool feasible = true);
  // The dual simplex, from a basis whose values may be negative. False when the basis is not
  // feasible within `allowance` pivots, or no column can enter; *spent counts the pivots.
  bool restore_feasibility(std::int64_t allowance, std::int64_t* spent);

  // Pivots over the whole run; uncount_pivots() takes back those since `count`, for pivots that
  // only build a basis.
  std::uint64_t pivots() const { return pivots_; }
  void uncount_pivots(std::uint64_t count) { pivots_ = count; }

  // Every pivot of restore_feasibility() and every column of an inversion tick `poll` from now
  // on (null: none).
  void watch(StopPoll* poll) { poll_ = poll; }
 private:
  // A column's nonzero entry.
  struct Entry {
    std::uint32_t row;
    double value;
  };

  // --- Per LP.
  std::size_t rows_ = 0;
  std::size_t demand_rows_ = 0;           // rows with a right-hand side, the first ones
  std::vector<double> columns_;           // column j at [j * rows_, (j + 1) * rows_)
  std::vector<double> cost_;              // per column
  std::vector<Entry> nonzero_;            // the columns' nonzero entries, column by column
  std::vector<std::size_t> nonzero_end_;  // per column: where its entries in nonzero_ end
  std::vector<double> rhs_;               // per row
  std::vector<std::size_t> basic_;        // per row: the basic column
  std::vector<char> is_basic_;            // per column
  std::vector<double> inverse_;           // the basis inverse by columns: (r, i) at [i * rows_ + r]
  std::vector<double> value_;             // per row: the basic column's value

  // --- Scratch, kept to allocate nothing per pivot.
  std::vector<double> work_;              // a column times the inverse
  std::vector<double> rate_;              // ratio_test(): each row's value over its entry
  std::vector<std::size_t> positive_;     // and the rows whose entry is positive
  std::vector<double> lead_;              // restore_feasibility()'s row of the inverse
  std::vector<std::size_t> factor_rows_;  // pivot(): the rows where work_ is not zero
  std::vector<double> basis_by_columns_;  // refactor(): the basis, as it is eliminated
  std::vector<double> inverse_by_rows_;   // the inverse, as it is built
  std::vector<double> factor_;            // the column being eliminated (and a pivot's)
  std::vector<std::size_t> unit_row_;     // per basic column: its one entry's row if it is a
  std::vector<double> unit_sign_;         // unit column (else rows_), and that entry, +-1
  std::vector<std::size_t> eliminated_;   // the basic columns that are not unit columns
  std::vector<double> dual_;              // restore_feasibility()'s duals
  std::vector<char> left_out_;  // per warm start: columns that may not enter until it is feasible

  // --- Over the whole run.
  std::uint64_t pivots_ = 0;
  StopPoll* poll_ = nullptr;  // ticked per pivot and per column inverted
};

}  // namespace binpack
