// The parts of the picture, shared by the files that draw them:
//   packing_tally.cpp  PackingTally: what each bin holds, what was dropped, the totals
//   bin_columns.cpp    one column per bin and per column of dropped items, wrapped into rows
//   fill_profile.cpp   the summary for many bins: their fills as a sorted profile
// svg_picture.cpp puts the title and the totals above one or the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace binpack::draw {

// Every width is within this, whatever the packing: the picture fits a screen's width.
constexpr double PAGE_WIDTH = 1200;
constexpr double MARGIN = 20;
constexpr double LABEL_FONT = 11;  // every label inside and below the columns
constexpr double NOTE_FONT = 12;   // the totals and the summary's lines

// The packing, tallied once for whichever part draws it.
struct PackingTally {
  const std::vector<std::int32_t>& capacities;
  const std::vector<std::int32_t>& sizes;
  std::vector<std::int64_t> fill;      // fill[b]: total size of the items in bin b
  std::vector<std::size_t> by_bin;     // the packed items, bin by bin, input order within a bin
  std::vector<std::size_t> bin_start;  // bin b's items are by_bin[bin_start[b], bin_start[b+1])
  std::vector<std::size_t> dropped;    // the dropped items in input order
  std::int64_t capacity_total = 0;
  std::int64_t packed_total = 0;
  std::int64_t dropped_total = 0;
  std::int32_t tallest = 1;  // the largest capacity or dropped size: the columns' common height

  // Requires an assignment that read_assignment accepted for this instance.
  PackingTally(const std::vector<std::int32_t>& capacities, const std::vector<std::int32_t>& sizes,
               const std::vector<std::int32_t>& bins);
};

// The dropped items cut into columns as tall as the tallest bin, each a range of `dropped`.
struct DroppedColumns {
  std::vector<std::size_t> start;  // column k holds dropped[start[k], start[k+1])
};

// Beyond these the picture is the summary: one column per bin would need too many rows.
constexpr std::size_t MAX_BIN_COLUMNS = 100;
constexpr std::size_t MAX_DROPPED_COLUMNS = 20;

// The columns of the dropped items, or nothing when they need more than MAX_DROPPED_COLUMNS.
std::optional<DroppedColumns> cut_dropped_columns(const PackingTally& tally);

// Appends the columns of every bin and of the dropped items, in rows from `top`; returns the
// height they take.
double draw_bin_columns(const PackingTally& tally, const DroppedColumns& dropped, double top,
                        std::string& svg);

// Appends the summary from `top`; returns the height it takes.
double draw_fill_profile(const PackingTally& tally, double top, std::string& svg);

}  // namespace binpack::draw
