// An exact test, within a work limit, of whether a few items fit into a few rooms. It fills
// the rooms one at a time, each with every subset of items whose total leaves no more waste
// than the rooms can afford and which no item left out could join or enlarge by a swap, and
// settles the last two rooms at once with reachable totals.
// Where item-by-item search must try every spread of the items over the rooms, this looks only
// at the subsets that nearly fill a room, which is what a tight instance allows.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/base/knobs.h"
#include "solver/base/stop_poll.h"

namespace binpack {

class CompletionOracle {
 public:
  static constexpr std::int32_t MAX_ITEMS = knobs::ORACLE_MAX_ITEMS;
  static constexpr std::int32_t MAX_ROOMS = knobs::ORACLE_MAX_ROOMS;

  enum class Verdict { fits, does_not_fit, unknown };
  // A set of items, one bit each.
  __extension__ typedef unsigned __int128 Mask;

  // `sizes`: item_count (<= MAX_ITEMS) sizes in non-increasing order. `rooms`: room_count
  // (<= MAX_ROOMS) rooms, each at least the smallest size. `limit`: steps allowed before the
  // answer is `unknown`.
  Verdict decide(const std::int32_t* sizes, std::int32_t item_count, const std::int32_t* rooms,
                 std::int32_t room_count, std::int64_t limit);
  // Steps the last decide() took; past its limit when it ran out.
  std::int64_t steps_taken() const { return limit_ - steps_left_; }
  // Fillings of a room passed over because another filling of it does at least as well, over
  // every question so far.
  std::uint64_t dominated_fillings() const { return dominated_fillings_; }

  // decide() ticks `poll` every 64 steps or so from now on (null: none).
  void watch(StopPoll* poll) { poll_ = poll; }
 private:
  bool fits(Mask items, std::int64_t items_total, std::int32_t* rooms, std::int32_t room_count);
  bool dominated(Mask others, Mask chosen, std::int64_t slack);
  std::int32_t first_at_most(std::int64_t size, std::int32_t end) const;
  bool two_rooms_fit(Mask items, std::int64_t items_total, std::int32_t larger,
                     std::int32_t smaller);
  bool two_rooms_fit_sparse(Mask items, std::int64_t low, std::int64_t high);
  bool fill_room(Mask items, std::int64_t items_total, std::int32_t* rooms, std::int32_t room_count,
                 std::int32_t from, Mask chosen, std::int64_t chosen_total, std::int64_t low,
                 std::int64_t high, std::int64_t left_total);

  const std::int32_t* sizes_ = nullptr;
  std::int32_t item_count_ = 0;
  std::int32_t unit_ = 1;  // the greatest common divisor of the sizes
  std::int64_t limit_ = 0;
  std::int64_t steps_left_ = 0;
  bool out_of_steps_ = false;
  std::uint64_t dominated_fillings_ = 0;
  // Failed questions of the current decide(): these items into the last `rooms` rooms. Filling
  // the first rooms in different ways often leaves the same items for the rest, and equal sizes
  // are always taken from the front, so equal multisets of items leave equal masks. A fixed
  // cache: an entry may be overwritten, and a question not found is simply asked again.
  struct Failed {
    Mask items = 0;
    std::int32_t rooms = 0;
    std::uint32_t epoch = 0;  // the entry holds a question of this decide() only when equal
  };
  // The cache follows the step limit, up to this many slots: a short question can note only a
  // few failures, and a small run then faults in a page or two of it rather than 128 KiB.
  static constexpr std::size_t FAILED_SLOTS_MIN = knobs::ORACLE_FAILED_SLOTS_MIN;
  static constexpr std::size_t FAILED_SLOTS_MAX = knobs::ORACLE_FAILED_SLOTS_MAX;
  static constexpr std::size_t FAILED_PROBES = knobs::ORACLE_FAILED_PROBES;
  bool known_to_fail(Mask items, std::int32_t rooms) const;
  void note_failure(Mask items, std::int32_t rooms);
  std::vector<Failed> failed_;  // a power of two of slots
  std::uint32_t epoch_ = 0;
  std::vector<std::uint64_t> bits_;   // scratch: reachable totals as bits, when they are small
  std::vector<std::int64_t> totals_;  // scratch: reachable totals below the window, ascending
  std::vector<std::int64_t> merged_;  // scratch: the next such list
  StopPoll* poll_ = nullptr;  // ticked as decide() goes
};

}  // namespace binpack
