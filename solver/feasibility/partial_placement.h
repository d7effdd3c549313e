// A placement of some of the items into rooms, none over its room, and the set of the others
// (the unplaced items). The greedy packers build one; the exchange search works on it until no
// item is left unplaced.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace binpack {

class PartialPlacement {
 public:
  static constexpr std::int32_t kNone = -1;

  // Every item unplaced, every room empty. Allocates only beyond the largest sizes seen.
  void reset(std::span<const std::int32_t> sizes, std::span<const std::int32_t> rooms);
  // Pre: reset was called; bins has one entry per item. Post: each item whose entry names a bin
  // with room left for it (taken in item order) is in that bin, the others unplaced.
  void assign(std::span<const std::int32_t> bins);

  std::int32_t item_count() const { return static_cast<std::int32_t>(size_.size()); }
  std::int32_t bin_count() const { return static_cast<std::int32_t>(room_.size()); }
  std::int32_t size(std::int32_t item) const { return size_[item]; }
  std::int64_t room(std::int32_t bin) const { return room_[bin]; }
  std::int64_t free(std::int32_t bin) const { return room_[bin] - load_[bin]; }
  std::int32_t bin_of(std::int32_t item) const { return bin_[item]; }

  // Pre: item unplaced, size(item) <= free(bin). Post: item in bin.
  void place(std::int32_t item, std::int32_t bin);
  // Pre: item placed. Post: item unplaced.
  void unplace(std::int32_t item);

  // The items of a bin, as a list: first(bin), then next(item) until kNone.
  std::int32_t first(std::int32_t bin) const { return head_[bin]; }
  std::int32_t next(std::int32_t item) const { return next_[item]; }
  std::int32_t count_in(std::int32_t bin) const { return count_[bin]; }

  // The unplaced items, in no particular order, and their total size.
  std::span<const std::int32_t> unplaced() const { return unplaced_; }
  std::int64_t unplaced_total() const { return unplaced_total_; }
  // Sets `out` to the unplaced items, largest first, equal sizes by index: the one order every
  // method reads them in, whatever the moves that left them unplaced.
  void unplaced_largest_first(std::vector<std::int32_t>& out) const;
  // Pre: items ordered largest first. The first position from `from` on whose item's size is at
  // most `room`; items.size() if there is none.
  std::int32_t first_fitting(std::span<const std::int32_t> items, std::int32_t from,
                             std::int64_t room) const;

  // Every placed item within its room and every load the sum of its items (debug builds).
  bool consistent() const;

 private:
  // Puts an unplaced item at the head of the bin's list and counts it in the bin.
  void link(std::int32_t item, std::int32_t bin);

  std::vector<std::int32_t> size_;      // size of each item, as given
  std::vector<std::int64_t> room_;      // room of each bin, as given
  std::vector<std::int64_t> load_;      // sum of the sizes of the items in each bin; <= room_
  std::vector<std::int32_t> bin_;       // bin of each item, or kNone while it is unplaced
  std::vector<std::int32_t> head_;      // first item of each bin's list, or kNone
  std::vector<std::int32_t> next_;      // following item in the same bin's list, or kNone
  std::vector<std::int32_t> prev_;      // preceding item in the same bin's list, or kNone
  std::vector<std::int32_t> count_;     // number of items in each bin
  std::vector<std::int32_t> unplaced_;  // the items with bin_ kNone
  std::vector<std::int32_t> slot_;      // position of each unplaced item in unplaced_
  std::int64_t unplaced_total_ = 0;     // sum of the sizes in unplaced_
};

}  // namespace binpack
