// Remembers search nodes known to have no completion: a depth and the multiset of rooms at that
// depth. A node equal to a remembered one fails as well, because the items still to be placed
// depend only on the depth and bins with equal rooms are interchangeable. The memo puts the rooms
// into its canonical order (non-increasing) and hashes them itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace binpack {

class FailureMemo {
 public:
  // Prepares for keys of `key_length` rooms and forgets everything. All tables together, counting
  // the old ones while they grow, stay within `budget_bytes`: beyond it the memo forgets
  // everything and starts over, so its footprint stays fixed whatever the instance.
  void reset(std::size_t key_length, std::size_t budget_bytes);
  // Forgets everything in O(1). Needed whenever the items behind the remembered depths change.
  void clear();

  // `rooms` holds the `count` (at most key_length) rooms that are not 0, in any order; the other
  // rooms of the key are 0.
  bool contains(std::int32_t depth, const std::int32_t* rooms, std::int32_t count);
  void insert(std::int32_t depth, const std::int32_t* rooms, std::int32_t count);

  std::size_t size() const { return used_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t epoch = 0;  // the slot is live only when this equals epoch_
    std::int32_t depth = 0;
    std::int32_t count = 0;  // rooms of the key that are not 0; the first `count` are kept
  };

  // Copies the rooms into key_ in canonical order (its first `count` entries) and returns its
  // hash.
  std::uint64_t canonical(const std::int32_t* rooms, std::int32_t count);
  bool contains_key(std::int32_t depth, const std::int32_t* key, std::int32_t count,
                    std::uint64_t hash) const;
  void insert_key(std::int32_t depth, const std::int32_t* key, std::int32_t count,
                  std::uint64_t hash);
  std::size_t find(std::int32_t depth, const std::int32_t* key, std::int32_t count,
                   std::uint64_t hash) const;
  const std::int32_t* key_of(std::size_t slot) const { return &keys_[slot * key_length_]; }
  void grow();

  std::size_t key_length_ = 0;
  std::size_t max_slots_ = 0;       // the power of two the budget allows
  std::vector<Slot> slots_;         // open addressing, linear probing, load factor <= 1/2
  std::vector<std::int32_t> keys_;  // key_length_ values per slot
  std::uint32_t epoch_ = 1;
  std::size_t used_ = 0;
  std::vector<std::int32_t> key_;  // scratch: the key being looked up or inserted
};

}  // namespace binpack
