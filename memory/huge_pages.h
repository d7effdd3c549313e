// Large arrays on transparent huge pages.
//
// On a virtual machine a fault on a fresh 4 KiB page can cost several microseconds, and the
// arrays of a million-item run span thousands of pages: faulting them in one page at a time
// takes longer than everything the run does with them. A 2 MiB page is faulted in once for 512
// small ones. The kernel hands out huge pages only for 2 MiB-aligned extents of a mapping that
// asked for them (madvise mode), so the arrays that matter are placed and advised here, before
// anything is written to them. Nothing else changes: the same allocator serves every build, and
// where the kernel declines, the arrays simply stay on small pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace binpack {

// Blocks smaller than this are left to the ordinary allocator as they are.
inline constexpr std::size_t HUGE_PAGE_FROM = std::size_t{1} << 20;
inline constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

// Asks for huge pages on the whole pages that hold [data, data + bytes). When the first of them
// starts a huge page, that extent is also collapsed into one huge page now: the allocator has
// usually written its header there already, and the kernel never maps a huge page over an
// extent in which a small one is present. Only a hint: contents never change, failures are
// ignored.
void advise_huge_pages(void* data, std::size_t bytes) noexcept;

// Gives `values` room for at least `count` entries and keeps its contents. A large block is
// sized to end on a huge-page boundary of its own mapping (a block this large gets a mapping of
// its own from the C library, just after a small header) and advised before the contents are
// copied into it. May throw std::bad_alloc or std::length_error like std::vector::reserve.
void reserve_on_huge_pages(std::vector<std::int32_t>& values, std::size_t count);

// Storage for scratch arrays. Large blocks are aligned to a huge page and span whole huge pages,
// so every extent of theirs can be a huge page; small ones come from the ordinary operator new.
// Entries are default-initialised, so resizing an array of integers leaves them unwritten for
// code that writes every entry before reading it.
template <class T>
class HugePageAllocator {
 public:
  using value_type = T;

  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}  // rebinding keeps nothing

  T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T) - HUGE_PAGE) {
      throw std::bad_array_new_length();
    }
    const std::size_t bytes = count * sizeof(T);
    if (bytes < HUGE_PAGE_FROM) return static_cast<T*>(::operator new(bytes));
    void* block = ::operator new (whole_huge_pages(bytes), std::align_val_t{HUGE_PAGE});
    advise_huge_pages(block, whole_huge_pages(bytes));
    return static_cast<T*>(block);
  }

  void deallocate(T* block, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    // The unsized forms: clang offers the sized ones only with -fsized-deallocation.
    if (bytes < HUGE_PAGE_FROM) {
      ::operator delete(block);
    } else {
      ::operator delete (block, std::align_val_t{HUGE_PAGE});
    }
  }

  template <class U>
  void construct(U* where) noexcept(noexcept(::new (static_cast<void*>(where)) U)) {
    ::new (static_cast<void*>(where)) U;
  }
  template <class U, class... Args>
  void construct(U* where, Args&&... args) {
    ::new (static_cast<void*>(where)) U(static_cast<Args&&>(args)...);
  }

  template <class U>
  bool operator==(const HugePageAllocator<U>&) const noexcept {
    return true;
  }

 private:
  static std::size_t whole_huge_pages(std::size_t bytes) {
    return (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  }
};

template <class T>
using HugePageVector = std::vector<T, HugePageAllocator<T>>;

// Tables past this size are given whole huge pages when they grow: a fresh small page costs
// about as much to fault in as a huge one does per 32 of them.
inline constexpr std::size_t HUGE_TABLE_FROM = std::size_t{128} << 10;

// Grows `values` to at least `count` entries, leaving the new ones unwritten; never shrinks it,
// so a table rebuilt at many sizes is faulted in once. Past HUGE_TABLE_FROM its block spans
// whole huge pages.
template <class T>
void grow_table(HugePageVector<T>& values, std::size_t count) {
  if (values.size() >= count) return;
  if (count > values.capacity() && count * sizeof(T) >= HUGE_TABLE_FROM &&
      count <= values.max_size() - HUGE_PAGE / sizeof(T)) {
    values.reserve(((count * sizeof(T) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1)) / sizeof(T));
  }
  values.resize(count);
}

}  // namespace binpack
