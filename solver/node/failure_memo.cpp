#include "solver/node/failure_memo.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>

#include "solver/base/hash_mix.h"
#include "solver/base/knobs.h"

namespace binpack {

namespace {}  // namespace

std::uint64_t FailureMemo::canonical(const std::int32_t* rooms, std::int32_t count) {
  assert(count >= 0 && static_cast<std::size_t>(count) <= key_length_);
  const auto end = std::copy_n(rooms, count, key_.begin());
  std::sort(key_.begin(), end, std::greater<>());
  // The rooms of a key that are worth something and their number say all; the rest are 0.
  // Two rooms per step and one multiply each, mixed fully once at the end: the slots only need
  // the hash spread, and a key is always compared in full.
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ static_cast<std::uint64_t>(count);
  auto room = key_.begin();
  for (; end - room >= 2; room += 2) {
    const std::uint64_t pair = static_cast<std::uint64_t>(static_cast<std::uint32_t>(room[0]))
                                   << 32 |
                               static_cast<std::uint32_t>(room[1]);
    hash = (hash ^ pair) * 0xff51afd7ed558ccdULL;
    hash ^= hash >> 29;
  }
  if (room != end) hash = (hash ^ static_cast<std::uint32_t>(*room)) * 0xff51afd7ed558ccdULL;
  return hash_mix(hash);
}

bool FailureMemo::contains(std::int32_t depth, const std::int32_t* rooms, std::int32_t count) {
  if (slots_.empty()) return false;
  const std::uint64_t hash = canonical(rooms, count);
  return contains_key(depth, key_.data(), count, hash);
}

void FailureMemo::insert(std::int32_t depth, const std::int32_t* rooms, std::int32_t count) {
  const std::uint64_t hash = canonical(rooms, count);
  insert_key(depth, key_.data(), count, hash);
}

void FailureMemo::reset(std::size_t key_length, std::size_t budget_bytes) {
  key_length_ = key_length;
  key_.assign(key_length, 0);
  const std::size_t per_slot = sizeof(Slot) + key_length * sizeof(std::int32_t);
  // While the tables grow, the old ones (half the size) live beside the new ones.
  max_slots_ = knobs::MEMO_FIRST_SLOTS;
  while ((max_slots_ * 2 + max_slots_) * per_slot <= budget_bytes) max_slots_ *= 2;
  slots_.clear();
  keys_.clear();
  epoch_ = 1;
  used_ = 0;
}

void FailureMemo::clear() {
  used_ = 0;
  if (++epoch_ == 0) {  // after 2^32 clears old stamps could come back to life
    for (Slot& slot : slots_) slot.epoch = 0;
    epoch_ = 1;
  }
}

std::size_t FailureMemo::find(std::int32_t depth, const std::int32_t* key, std::int32_t count,
                              std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.epoch != epoch_) return i;
    if (slot.hash == hash && slot.depth == depth && slot.count == count &&
        std::memcmp(key_of(i), key, static_cast<std::size_t>(count) * sizeof(std::int32_t)) == 0) {
      return i;
    }
  }
}

bool FailureMemo::contains_key(std::int32_t depth, const std::int32_t* key, std::int32_t count,
                               std::uint64_t hash) const {
  if (slots_.empty()) return false;
  return slots_[find(depth, key, count, hash)].epoch == epoch_;
}

void FailureMemo::grow() {
  std::vector<Slot> old_slots;
  std::vector<std::int32_t> old_keys;
  old_slots.swap(slots_);
  old_keys.swap(keys_);
  const std::size_t count = old_slots.empty() ? knobs::MEMO_FIRST_SLOTS : old_slots.size() * 2;
  slots_.assign(count, Slot{});
  keys_.assign(count * key_length_, 0);
  const std::uint32_t old_epoch = epoch_;
  epoch_ = 1;
  used_ = 0;
  for (std::size_t i = 0; i < old_slots.size(); ++i) {
    if (old_slots[i].epoch != old_epoch) continue;
    insert_key(old_slots[i].depth, &old_keys[i * key_length_], old_slots[i].count,
               old_slots[i].hash);
  }
}

void FailureMemo::insert_key(std::int32_t depth, const std::int32_t* key, std::int32_t count,
                             std::uint64_t hash) {
  if ((used_ + 1) * 2 > slots_.size()) {
    if (slots_.size() >= max_slots_) {
      clear();  // the budget is spent: start over rather than grow
    } else {
      grow();
    }
  }
  const std::size_t i = find(depth, key, count, hash);
  Slot& slot = slots_[i];
  if (slot.epoch == epoch_) return;
  slot.hash = hash;
  slot.depth = depth;
  slot.epoch = epoch_;
  slot.count = count;
  std::copy_n(key, count, keys_.begin() + static_cast<std::ptrdiff_t>(i * key_length_));
  ++used_;
}

}  // namespace binpack
