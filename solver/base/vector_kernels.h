// The dense loops that take most of the time of the LP and of its knapsack tables: the
// elimination of a column from the rows of a matrix held by rows, at each inversion; the same
// on a matrix held by columns, the LP's inverse at each pivot; the sum of scaled columns, its
// transform of a column; and the fold of one piece into a knapsack table. On x86-64 each is built
// twice, for AVX2 and for the baseline, and the loader picks the one the processor runs: four
// doubles per instruction instead of two. Neither build fuses a multiply and an add (AVX2 has no
// such instruction), so both give the same results to the bit, and the search takes the same path
// on any x86-64 machine.
#pragma once

#include <algorithm>
#include <cstddef>

namespace binpack {

// Every row i of `rows` but `skip`, where factor[i] is not zero, less factor[i] times `lead`,
// over the columns in [begin, end). Row i starts at matrix + i * stride. Pre: lead is row
// `skip` of the matrix or lies outside it.
void eliminate(double* matrix, std::size_t stride, std::size_t rows, const double* factor,
               std::size_t skip, const double* lead, std::size_t begin, std::size_t end);

// The pivot's row operation on a matrix held by columns: in each column j in [begin, end), the
// entry at `skip` divided by `divisor`, the lead, and then every entry i in
// [first_row, end_row) less factor[i] times the lead; a column whose lead is zero is left as
// it is. Column j starts at matrix + j * stride. Each entry that changes gets the very
// operations of a division of row `skip` and eliminate() on the transposed matrix, so the
// values match those to the bit; only a zero may differ in sign, where the plain loops divide
// or subtract a zero and this does not. Pre: factor[skip] and factor[i] outside
// [first_row, end_row) are 0; divisor is not.
void eliminate_columns(double* matrix, std::size_t stride, std::size_t first_row,
                       std::size_t end_row, const double* factor, std::size_t skip, double divisor,
                       std::size_t begin, std::size_t end);

// The same on the rows listed only, for factors with few nonzeros over a wide span: each listed
// row i (never `skip`) less factor[i] times the lead, every other row left as it is.
void eliminate_listed_rows(double* matrix, std::size_t stride, const std::size_t* listed,
                           std::size_t count, const double* factor, std::size_t skip,
                           double divisor, std::size_t begin, std::size_t end);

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
