#include "solver/base/vector_kernels.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BINPACK_WITH_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define BINPACK_WITH_AVX2_CLONE
#endif

namespace binpack {

namespace {

// Inlined into each build of its callers, so it takes their instructions.
inline void subtract_scaled(double* __restrict row, const double* __restrict lead, double f,
                            std::size_t begin, std::size_t end) {
  for (std::size_t j = begin; j < end; ++j) row[j] -= f * lead[j];
}

}  // namespace

BINPACK_WITH_AVX2_CLONE
void eliminate_columns(double* matrix, std::size_t stride, std::size_t first_row,
                       std::size_t end_row, const double* factor, std::size_t skip, double divisor,
                       std::size_t begin, std::size_t end) {
  for (std::size_t j = begin; j < end; ++j) {
    double* column = matrix + j * stride;
    const double lead = column[skip] / divisor;
    column[skip] = lead;
    if (lead != 0.0) subtract_scaled(column, factor, lead, first_row, end_row);
  }
}

void eliminate_listed_rows(double* matrix, std::size_t stride, const std::size_t* listed,
                           std::size_t count, const double* factor, std::size_t skip,
                           double divisor, std::size_t begin, std::size_t end) {
  for (std::size_t j = begin; j < end; ++j) {
    double* column = matrix + j * stride;
    const double lead = column[skip] / divisor;
    column[skip] = lead;
    if (lead == 0.0) continue;
    for (std::size_t k = 0; k < count; ++k) column[listed[k]] -= factor[listed[k]] * lead;
  }
}

BINPACK_WITH_AVX2_CLONE
void add_scaled(double* __restrict out, const double* __restrict column, double scale,
                std::size_t rows) {
  for (std::size_t i = 0; i < rows; ++i) out[i] += scale * column[i];
}

BINPACK_WITH_AVX2_CLONE
void eliminate(double* matrix, std::size_t stride, std::size_t rows, const double* factor,
               std::size_t skip, const double* lead, std::size_t begin, std::size_t end) {
  for (std::size_t i = 0; i < rows; ++i) {
    if (i == skip || factor[i] == 0.0) continue;
    subtract_scaled(matrix + i * stride, lead, factor[i], begin, end);
  }
}

BINPACK_WITH_AVX2_CLONE
void fold_piece(const double* __restrict in, double* __restrict out, std::size_t begin,
                std::size_t end, std::size_t step, double gain) {
  knapsack_step(in, out, begin, end, step, gain);
}

}  // namespace binpack

#undef BINPACK_WITH_AVX2_CLONE
