// The dense loops that take most of the time of the LP and of its knapsack tables: the
// elimination of a column from the rows of a matrix held by rows, at each inversion; the same
// on a matrix held by columns, the LP's inverse at each pivot; the sum of scaled columns, its
// transform of a column; and the fold of one piece into a knapsack table. On x86-64 each is built twice, for AVX2 and for the
// baseline, and the loader picks the one the processor runs: four doubles per instruction instead
// of two. Neither build fuses a multiply and an add (AVX2 has no such instruction), so both give
// the same results to the bit, and the search takes the same path on any x86-64 machine.
#pragma once

#include <algorithm>
#include <cstddef>

namespace binpack {

// Every row i of `rows` but `skip`, where factor[i] is not zero, less factor[i] times `lead`,
// over the columns in [begin, end). Row i starts at matrix + i * stride. Pre: lead is row
// `skip` of the matrix or lies outside it.
void eliminate(double* matrix, std::size_t stride, std::size_t rows, const double* factor,
               std::size_t skip, const double* lead, std::size_t begin, std::size_t end);

// The same row operation on a matrix held by columns: in each column j in [begin, end), every
// entry i but `skip`, where factor[i] is not zero, less factor[i] times the column's entry at
// `skip`. Column j starts at matrix + j * stride. Each entry gets the very operation
// eliminate() gives it on the transposed matrix, so the results match it to the bit. The rows
// eliminate() skips are not skipped here, which would take a branch per entry, but get a factor
// of zero of the lead's sign: x - (+0.0) is x for every x, even -0.0, and so is x less +0.0
// times a lead of either sign once the zero takes the lead's sign. Pre: factor_plus and
// factor_minus are factor with +0.0 and -0.0, each, at `skip` and in place of each zero; factor
// is zero outside rows [first_row, end_row), which are left as they are.
void eliminate_columns(double* matrix, std::size_t stride, std::size_t first_row,
                       std::size_t end_row, const double* factor_plus, const double* factor_minus,
                       std::size_t skip, std::size_t begin, std::size_t end);

// out[i] += scale * column[i] for i in [0, rows): one term of a matrix, held by columns, times a
// sparse vector, each entry's sum taken in the order of the terms.
void add_scaled(double* out, const double* column, double scale, std::size_t rows);

// The knapsack step, written once: one 0/1 piece of `step` entries and weight `gain`, so that
// out[u] is the better of in[u], without it, and in[u - step] with it, for u in [begin, end).
// Pre: begin >= step; in and out do not overlap. Inline, so it takes the instructions of each
// build of its callers.
template <class Value>
inline void knapsack_step(const Value* __restrict in, Value* __restrict out, std::size_t begin,
                          std::size_t end, std::size_t step, Value gain) {
  for (std::size_t u = begin; u < end; ++u) out[u] = std::max(in[u], in[u - step] + gain);
}

// knapsack_step() on doubles, built for AVX2 and for the baseline: the knapsack tables' fold.
void fold_piece(const double* in, double* out, std::size_t begin, std::size_t end, std::size_t step,
                double gain);

}  // namespace binpack
