#include "memory/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace binpack {

namespace {

constexpr std::uintptr_t SMALL_PAGE = 4096;

// Linux 6.1 and later; the C library's headers may predate it.
#ifdef MADV_COLLAPSE
constexpr int COLLAPSE = MADV_COLLAPSE;
#else
constexpr int COLLAPSE = 25;
#endif

// What the C library adds to a block it maps on its own: a header of two words in front and a
// word of its rounding. A request this much below whole huge pages gets a mapping of exactly
// whole huge pages.
constexpr std::size_t MAPPED_BLOCK_OVERHEAD = 4 * sizeof(std::size_t);

}  // namespace

void advise_huge_pages(void* data, std::size_t bytes) noexcept {
  if (bytes < HUGE_PAGE_FROM) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = begin & ~(SMALL_PAGE - 1);
  const std::uintptr_t last = (begin + bytes + SMALL_PAGE - 1) & ~(SMALL_PAGE - 1);
  if (::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) != 0) return;
  if ((first & (HUGE_PAGE - 1)) == 0 && last - first >= HUGE_PAGE) {
    ::madvise(reinterpret_cast<void*>(first), HUGE_PAGE, COLLAPSE);
  }
}

void reserve_on_huge_pages(std::vector<std::int32_t>& values, std::size_t count) {
  if (count <= values.capacity()) return;
  constexpr std::size_t ENTRY = sizeof(std::int32_t);
  if (count > values.max_size()) values.reserve(count);  // throws std::length_error
  if (count * ENTRY < HUGE_PAGE_FROM) {
    values.reserve(count);
    return;
  }
  // The kernel places a mapping of whole huge pages on a huge-page boundary, so the block then
  // starts right after the header at the start of a huge page and ends at the end of one.
  const std::size_t mapped =
      (count * ENTRY + MAPPED_BLOCK_OVERHEAD + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  std::vector<std::int32_t> fresh;
  fresh.reserve((mapped - MAPPED_BLOCK_OVERHEAD) / ENTRY);
  advise_huge_pages(fresh.data(), fresh.capacity() * ENTRY);
  fresh.insert(fresh.end(), values.begin(), values.end());
  values.swap(fresh);
}

}  // namespace binpack
