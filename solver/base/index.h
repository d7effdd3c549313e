// Positions, bins and counts are std::int32_t, as the instance states them; the arrays they
// index take std::size_t. One conversion, named, keeps the indexing readable and sign-clean.
#pragma once

#include <cstddef>
#include <cstdint>

namespace binpack {

// Pre: i >= 0.
inline std::size_t at(std::int32_t i) { return static_cast<std::size_t>(i); }

}  // namespace binpack
