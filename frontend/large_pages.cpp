// Large blocks come straight from mmap, with transparent huge pages requested. On many virtual
// machines a fault on a 4 KiB page costs microseconds, and the arrays of a million-item run
// would otherwise spend far longer being faulted in than being used. Linked into the tool only;
// sanitizer builds keep the standard allocator so every block stays instrumented.
#if !defined(__SANITIZE_ADDRESS__) && !defined(BINPACK_SANITIZE)

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t LARGE = std::size_t{1} << 20;
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
constexpr std::size_t SMALL_HEADER = 16;  // keeps the default new alignment of malloc's blocks
constexpr std::size_t LARGE_HEADER = 64;

enum class Kind : std::size_t { small = 0x5a11, large = 0x1a29e };

// Every block is preceded by its kind; a large one also by the extent of its mapping.
struct LargeHeader {
  void* base;
  std::size_t length;
  std::size_t unused[5];
  Kind kind;  // the last word, right before the block, as for small blocks
};
static_assert(sizeof(LargeHeader) == LARGE_HEADER);

Kind& kind_of(void* block) {
  return *reinterpret_cast<Kind*>(static_cast<char*>(block) - sizeof(Kind));
}

void* allocate(std::size_t size) {
  if (size < LARGE) {
    void* base = std::malloc(size + SMALL_HEADER);
    if (base == nullptr) return nullptr;
    void* block = static_cast<char*>(base) + SMALL_HEADER;
    kind_of(block) = Kind::small;
    return block;
  }
  if (size > SIZE_MAX - LARGE_HEADER - HUGE_PAGE) return nullptr;
  // Room to start the block on a huge-page boundary after its header.
  const std::size_t length = size + LARGE_HEADER + HUGE_PAGE;
  void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(base) + LARGE_HEADER;
  const std::uintptr_t aligned = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // a hint; failure is fine
  auto* header = reinterpret_cast<LargeHeader*>(aligned - LARGE_HEADER);
  header->base = base;
  header->length = length;
  header->kind = Kind::large;
  return reinterpret_cast<void*>(aligned);
}

void release(void* block) {
  if (block == nullptr) return;
  if (kind_of(block) == Kind::small) {
    std::free(static_cast<char*>(block) - SMALL_HEADER);
    return;
  }
  const auto* header =
      reinterpret_cast<const LargeHeader*>(static_cast<char*>(block) - LARGE_HEADER);
  ::munmap(header->base, header->length);
}

}  // namespace

void* operator new(std::size_t size) {
  void* block = allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void operator delete(void* block) noexcept {
  release(block);
}
void operator delete[](void* block) noexcept {
  release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  release(block);
}

#endif
