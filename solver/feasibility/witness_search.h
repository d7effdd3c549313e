// Order-free search for a witness: a placement of a multiset of items into rooms that respects
// every room. It never proves that none exists; failing to find one within its work limit means
// nothing. Used to settle "can these items be placed at all?" from the yes side, where the
// ordered search would have to refute every lexicographically smaller placement first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace binpack {

class WitnessSearch {
 public:
  // Pre: every size and room >= 1 (rooms may be 0 for full bins); sizes in any order;
  // bin_of.size() == sizes.size(). `hint`, when not empty, has one entry per item: a bin, or -1
  // for an item it leaves out; it seeds the search (a witness of a similar question to repair).
  // Post, true: bin_of[i] is the bin of item i, and in every bin the sizes sum to at most its
  // room. False: nothing found within `work_limit` elementary steps; bin_of holds no meaning.
  // Deterministic: the same arguments give the same answer and the same work. Allocates only
  // when the problem is larger than any seen before by this object.
  bool find(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms,
            std::span<const std::int32_t> hint, std::span<std::int32_t> bin_of,
            std::uint64_t work_limit);

  // Work spent by the last call to find, in the unit of work_limit.
  std::uint64_t last_work() const { return last_work_; }

 private:
  std::uint64_t last_work_ = 0;
};

}  // namespace binpack
