// The whole prefix against the empty bins when its total equals theirs: with no slack at all,
// every bin must be filled exactly, which the LP relaxation cannot tell from filling it with
// fractions of patterns. A bin-completion search decides it within a work limit: the smallest
// item left goes into a bin (of each distinct room once, as bins of equal room are alike),
// together with every multiset of the other items that fills that bin exactly, and the rest is
// asked again in the same way. Exact fills are few where the sizes are large against the rooms,
// which is where the LP's bound is met and still the items do not fit. The smallest item rather
// than the largest: where items of two kinds never share an exact fill, the small ones' bins are
// settled before the many ways of combining the large ones are tried, and where all are large,
// the smallest's fills are about as few. Items of equal size and bins of equal room are counted,
// not listed; a set of items and rooms that failed is kept whole, so that filling the same bins
// in another order is not searched again. Running out of work, or finding that the items fit,
// proves nothing.
//
// Nor does a fill that has gone deep: where the items do not fit, the first few bins already run
// out of exact fills (a third of the bins at most, measured); where a partial fill takes most of
// the bins, the set mostly fits, in a placement that this test, with no bound to cut its tree,
// would spend its whole limit looking for, and that the search finds far sooner. So the test
// gives up once it has filled that many bins.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "solver/base/hash_mix.h"
#include "solver/base/knobs.h"
#include "solver/bounds/backoff.h"
#include "solver/bounds/refuter.h"

namespace binpack {

namespace {

class ExactFill final : public NodeRefuter {
 public:
  Refuter id() const override { return Refuter::exact_fill; }
  unsigned stages() const override { return PREFIX_PROBE; }
  void watch(StopPoll& poll) override { poll_ = &poll; }
  void start_attempt(const PackingState&, std::int32_t) override { backoff_.reset(); }

  bool refutes(SearchNode& node) override {
    const RoomView& rooms = node.rooms();
    if (!node.whole_prefix() || node.items_left() == 0 || node.item_total() != rooms.total) {
      return false;
    }
    // The search recurses once per item it places.
    if (node.items_left() > knobs::EXACT_FILL_ITEMS_MOST || backoff_.skip()) return false;
    if (!count_items(node) || !count_rooms(rooms)) return false;
    limit_ = std::min(knobs::EXACT_FILL_STEPS_MOST,
                      knobs::EXACT_FILL_STEPS_PER_ITEM * std::int64_t{node.items_left()});
    steps_left_ = limit_;
    given_up_ = false;
    filled_ = 0;
    filled_most_ = bins_ * knobs::EXACT_FILL_DEPTH_PERCENT / 100;
    failed_count_ = 0;
    std::fill(slot_.begin(), slot_.end(), 0);
    key_.clear();
    const bool proved = !fill_next(size_.size()) && !given_up_;
    if (proved) {
      backoff_.succeeded();
    } else {
      backoff_.failed();
    }
    return proved;
  }

 private:
  // The sizes left as classes of equal size, largest first; false where they are too many.
  bool count_items(SearchNode& node) {
    const auto n = static_cast<std::size_t>(node.items_left());
    const std::int32_t* sorted = node.sorted_sizes();
    const std::int32_t* sizes = sorted != nullptr ? sorted : node.sizes();
    scratch_.assign(sizes, sizes + n);
    if (sorted == nullptr) std::sort(scratch_.begin(), scratch_.end(), std::greater<>());
    size_.clear();
    count_.clear();
    for (const std::int32_t size : scratch_) {
      if (!size_.empty() && size_.back() == size) {
        ++count_.back();
        continue;
      }
      if (size_.size() == knobs::EXACT_FILL_CLASSES_MOST) return false;
      size_.push_back(size);
      count_.push_back(1);
    }
    // What the classes from each one on hold at most: a bound on what a bin can still take.
    held_from_.assign(size_.size() + 1, 0);
    for (std::size_t k = size_.size(); k-- > 0;) {
      held_from_[k] = held_from_[k + 1] + std::int64_t{size_[k]} * count_[k];
    }
    return true;
  }

  // The rooms as classes of equal room, largest first, leaving out empty ones.
  bool count_rooms(const RoomView& rooms) {
    scratch_.assign(rooms.room, rooms.room + rooms.bin_count);
    std::sort(scratch_.begin(), scratch_.end(), std::greater<>());
    room_.clear();
    rooms_left_.clear();
    bins_ = 0;
    for (const std::int32_t room : scratch_) {
      if (room == 0) break;
      ++bins_;
      if (!room_.empty() && room_.back() == room) {
        ++rooms_left_.back();
      } else {
        if (room_.size() == knobs::EXACT_FILL_CLASSES_MOST) return false;
        room_.push_back(room);
        rooms_left_.push_back(1);
      }
    }
    const std::size_t slots = std::size_t{1} << knobs::EXACT_FILL_SLOTS_LOG;
    if (slot_.size() < slots) slot_.resize(slots);  // grows once, on the first question
    return true;
  }

  bool spend(std::int64_t steps) {
    if ((steps_left_ & 63) < steps) tick(poll_);
    steps_left_ -= steps;
    if (steps_left_ < 0) given_up_ = true;
    return !given_up_;
  }

  // Whether the items of the classes before `end` fit the rooms left, each room filled exactly;
  // true also once given up. Pre: no class from `end` on has items left.
  bool fill_next(std::size_t end) {
    while (end > 0 && count_[end - 1] == 0) --end;
    if (end == 0) return true;  // the totals agree, so every room is full
    if (known_to_fail()) return false;
    const std::size_t smallest = end - 1;
    const std::int32_t size = size_[smallest];
    --count_[smallest];
    bool fits = false;
    for (std::size_t r = 0; r < room_.size() && room_[r] >= size && !fits; ++r) {
      if (rooms_left_[r] == 0) continue;
      --rooms_left_[r];
      fits = complete(room_[r] - size, 0, end);
      ++rooms_left_[r];
    }
    ++count_[smallest];
    if (!fits && !given_up_) note_failure();
    return fits || given_up_;
  }

  // Whether items of class `from` or later, before `end`, can make up exactly `gap` more in the
  // room being filled, and the rest then fit; true also once given up.
  bool complete(std::int64_t gap, std::size_t from, std::size_t end) {
    if (!spend(1)) return true;
    if (gap == 0) {
      if (filled_ == filled_most_) {
        given_up_ = true;
        return true;
      }
      ++filled_;
      const bool fits = fill_next(end);
      --filled_;
      return fits;
    }
    if (gap < size_[end - 1]) return false;
    // The first class from `from` on whose size is at most the gap: sizes do not increase.
    auto k = static_cast<std::size_t>(
        std::lower_bound(size_.begin() + static_cast<std::ptrdiff_t>(from),
                         size_.begin() + static_cast<std::ptrdiff_t>(end), gap, std::greater<>()) -
        size_.begin());
    for (; k < end && held_from_[k] >= gap; ++k) {
      if (!spend(1)) return true;
      if (count_[k] == 0) continue;
      --count_[k];
      const bool fits = complete(gap - size_[k], k, end);
      ++count_[k];
      if (fits) return true;
    }
    return false;
  }

  // The question now open, its item counts then its room counts, as key_ holds it.
  std::uint64_t make_key() {
    key_.assign(count_.begin(), count_.end());
    key_.insert(key_.end(), rooms_left_.begin(), rooms_left_.end());
    std::uint64_t hash = 0;
    for (const std::int32_t c : key_) hash = hash_mix(hash ^ static_cast<std::uint32_t>(c));
    return hash;
  }

  bool known_to_fail() {
    if (!spend(static_cast<std::int64_t>(count_.size() + room_.size()))) return false;
    const std::size_t mask = slot_.size() - 1;
    for (std::size_t s = make_key() & mask;; s = (s + 1) & mask) {
      if (slot_[s] == 0) return false;
      const auto* stored = failed_.data() + (slot_[s] - 1) * key_.size();
      if (std::equal(key_.begin(), key_.end(), stored)) return true;
    }
  }

  // Keeps the open question as failed while the table has room: it fails wherever it comes.
  void note_failure() {
    if (failed_count_ >= slot_.size() / 2) return;  // half full at most, so that lookups end
    const std::size_t at = failed_count_ * (count_.size() + room_.size());
    if (at + count_.size() + room_.size() > knobs::EXACT_FILL_KEPT_MOST) return;
    const std::size_t mask = slot_.size() - 1;
    std::size_t s = make_key() & mask;
    while (slot_[s] != 0) s = (s + 1) & mask;
    if (failed_.size() < at + key_.size()) failed_.resize(at + key_.size());
    std::copy(key_.begin(), key_.end(), failed_.begin() + static_cast<std::ptrdiff_t>(at));
    slot_[s] = static_cast<std::uint32_t>(++failed_count_);
  }

  std::vector<std::int32_t> size_;        // the classes' sizes, largest first
  std::vector<std::int32_t> count_;       // items left per class
  std::vector<std::int64_t> held_from_;   // per class: the total of it and the classes after it
  std::vector<std::int32_t> room_;        // the room classes' rooms, largest first
  std::vector<std::int32_t> rooms_left_;  // rooms left per class
  std::vector<std::int32_t> scratch_;     // sizes or rooms being sorted
  std::vector<std::int32_t> key_;         // make_key's question
  std::vector<std::int32_t> failed_;      // the failed questions' keys, one after the other
  std::vector<std::uint32_t> slot_;       // open addressing over failed_: entry + 1, or 0
  std::size_t failed_count_ = 0;
  std::int64_t limit_ = 0;  // the steps of the current question
  std::int64_t steps_left_ = 0;
  bool given_up_ = false;         // out of steps, or the fill went deep: nothing is proved
  std::int64_t bins_ = 0;         // the rooms that are not empty
  std::int64_t filled_ = 0;       // bins the open fill has completed
  std::int64_t filled_most_ = 0;  // bins it may complete before it gives up
  Backoff backoff_{knobs::EXACT_FILL_GRACE};
  StopPoll* poll_ = nullptr;
};

}  // namespace

std::unique_ptr<NodeRefuter> make_exact_fill_refuter() {
  return std::make_unique<ExactFill>();
}

}  // namespace binpack
