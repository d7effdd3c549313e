// Which totals a subset of the items still to be placed can reach. A room r can then hold no
// more than the largest reachable total at or below r, so every room can be cut down to that
// total without changing which placements exist: a sharper usable-room bound and memo keys
// under which more nodes coincide.
#pragma once

#include <cstdint>
#include <vector>

namespace binpack {

// Sets in `to` every bit of `from` moved up by `shift` positions (bits beyond `words` words are
// lost): adding an item of size `shift` to every reachable total. `from` may equal `to`.
void or_shifted(const std::uint64_t* from, std::uint64_t* to, std::size_t words,
                std::int32_t shift);

class SubsetSums {
 public:
  // Sets up for totals 0..limit over the suffixes of a prefix of `count` items. Rows exist only
  // while the bit table stays within a fixed budget; `available` says whether depth d has one.
  void reset(std::int32_t limit, std::int32_t count);
  // Computes the row of depth d from the row of depth d+1; rows are added deepest first.
  // Returns false (and adds nothing) when the budget is spent.
  bool add(std::int32_t depth, std::int32_t size);
  bool available(std::int32_t depth) const { return enabled_ && depth >= lowest_; }
  // Largest total of a subset of the items at depth..count-1 that is at most `room`.
  std::int32_t best_fill(std::int32_t depth, std::int32_t room) const;

  // Rows take at most half of this, so growing them (old and new copy) stays within it: 32 MiB.
  static constexpr std::size_t BUDGET_WORDS = std::size_t{1} << 22;

 private:
  const std::uint64_t* row(std::int32_t depth) const {
    return &bits_[static_cast<std::size_t>(count_ - depth) * words_];
  }

  bool enabled_ = false;
  std::int32_t limit_ = 0;
  std::int32_t count_ = 0;
  std::int32_t lowest_ = 0;          // rows exist for depths lowest_..count_
  std::size_t words_ = 0;            // 64-bit words per row
  std::vector<std::uint64_t> bits_;  // row of depth d at offset (count_ - d) * words_
};

}  // namespace binpack
