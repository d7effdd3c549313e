// One column per bin, its items stacked from the bottom in input order, and the dropped items in
// grey columns after the bins; the columns wrap into rows within the page width. One scale for
// every column: heights are proportional to sizes throughout the picture.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "draw/picture_parts.h"
#include "draw/picture_text.h"

namespace binpack::draw {

namespace {

constexpr double PLOT_HEIGHT = 240;      // the tallest column
constexpr double MIN_COLUMN_WIDTH = 60;  // "#12: 345" fits; wider where a label below needs it
constexpr double GAP = 14;               // between columns; no label is wider than its column
constexpr double ROW_GAP = 26;
constexpr double LINE = 14;        // label lines below a column, a little more than a line box
constexpr double THIN = 3;         // items drawn thinner than this are merged into their band
constexpr double LABEL_PAD = 2;    // between a label and the sides of its block
constexpr double LABEL_ROOM = 14;  // the least block height that holds a label

double scale_of(const PackingTally& tally) {
  return PLOT_HEIGHT / tally.tallest;
}

// A column: a bin, or a share of the dropped items.
struct Column {
  const std::size_t* first;  // its items, in the order they are stacked
  const std::size_t* last;
  std::int32_t bin;                // -1 for dropped items
  std::vector<std::string> lines;  // below the column; the first names it
};

std::vector<std::string> bin_lines(const PackingTally& tally, std::size_t bin) {
  const std::int64_t capacity = tally.capacities[bin];
  return {"bin " + grouped(static_cast<std::int64_t>(bin)), grouped(tally.fill[bin]),
          "of " + grouped(capacity), percent_down(tally.fill[bin], capacity)};
}

std::vector<std::string> dropped_lines(const PackingTally& tally, const std::size_t* first,
                                       const std::size_t* last, std::size_t column,
                                       std::size_t columns) {
  std::int64_t size = 0;
  for (const std::size_t* item = first; item != last; ++item) size += tally.sizes[*item];
  std::string name = "dropped";
  if (columns > 1) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string.
    name += ' ';
    name += std::to_string(column + 1);
    name += '/';
    name += std::to_string(columns);
  }
  return {name, grouped(size), plural(last - first, "item")};
}

// The first of `candidates` that fits within `width`, or nothing.
std::string_view fitting(std::initializer_list<std::string_view> candidates, double width) {
  for (const std::string_view text : candidates) {
    if (text_width(text, LABEL_FONT) <= width) return text;
  }
  return {};
}

void block_label(std::string& svg, double x, double width, double top, double height,
                 std::string_view label) {
  if (label.empty() || height < LABEL_ROOM) return;
  // The baseline a third of an em below the middle centres the digits' line box.
  append_text(svg, x + width / 2, top + height / 2 + LABEL_FONT * 0.35, "middle", "label", label);
}

void rect(std::string& svg, double x, double y, double width, double height,
          std::string_view fill) {
  svg += "<rect x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" width=\"" +
         coordinate(width) + "\" height=\"" + coordinate(height) + "\" fill=\"";
  svg += fill;
  svg += "\"/>";
}

// A soft colour per item, its hue from its index, so that neighbours in the input differ; its
// lightness alternates up the column, so that blocks stacked on each other differ whatever their
// hues, with no outline to hide a thin block's colour. Dropped items are grey.
std::string block_colour(std::size_t item, std::size_t position, bool dropped) {
  if (dropped) return position % 2 == 0 ? "#d4d4d4" : "#c4c4c4";
  const int hue = static_cast<int>((item * 137) % 360);
  return "hsl(" + std::to_string(hue) + (position % 2 == 0 ? ",55%,70%)" : ",50%,60%)");
}

// Stacks a column's items from `bottom`: each item tall enough to see as a block of its own,
// then the rest merged into one band on top, labelled with their count.
void draw_items(const PackingTally& tally, const Column& column, double x, double width,
                double bottom, std::string& svg) {
  const double scale = scale_of(tally);
  const bool dropped = column.bin < 0;
  const std::string bin = std::to_string(column.bin);
  double stacked = 0;
  std::size_t blocks = 0;
  std::int64_t thin_items = 0;
  std::int64_t thin_size = 0;
  for (const std::size_t* it = column.first; it != column.last; ++it) {
    const std::size_t item = *it;
    const std::int32_t size = tally.sizes[item];
    const double height = size * scale;
    if (height < THIN) {
      ++thin_items;
      thin_size += size;
      continue;
    }
    const double top = bottom - stacked - height;
    svg += dropped ? "<g class=\"item dropped\"" : "<g class=\"item\"";
    svg += " data-index=\"" + std::to_string(item) + "\" data-size=\"" + std::to_string(size) +
           "\" data-bin=\"" + bin + "\"><title>item " + std::to_string(item) + ", size " +
           std::to_string(size) + (dropped ? ", dropped" : ", bin " + bin) + "</title>";
    rect(svg, x, top, width, height, block_colour(item, blocks++, dropped));
    svg += "</g>\n";
    std::string full = "#";
    full += std::to_string(item);
    full += ": ";
    full += grouped(size);
    block_label(svg, x, width, top, height, fitting({full, grouped(size)}, width - 2 * LABEL_PAD));
    stacked += height;
  }
  if (thin_items == 0) return;
  const double height = thin_size * scale;
  const double top = bottom - stacked - height;
  svg += dropped ? "<g class=\"band dropped\"" : "<g class=\"band\"";
  svg += " data-items=\"" + std::to_string(thin_items) + "\" data-size=\"" +
         std::to_string(thin_size) + "\" data-bin=\"" + bin + "\"><title>" +
         plural(thin_items, "item") + " of total size " + grouped(thin_size) +
         ", each too thin to draw</title>";
  rect(svg, x, top, width, height, dropped ? "#a0a0a0" : "#8d9bb0");
  svg += "</g>\n";
  const std::string count = grouped(thin_items);
  block_label(svg, x, width, top, height,
              fitting({plural(thin_items, "item"), count}, width - 2 * LABEL_PAD));
}

}  // namespace

std::optional<DroppedColumns> cut_dropped_columns(const PackingTally& tally) {
  // Next fit in input order: a column is closed when the next item does not fit in it.
  DroppedColumns columns;
  std::int64_t used = tally.tallest;
  for (std::size_t k = 0; k < tally.dropped.size(); ++k) {
    const std::int32_t size = tally.sizes[tally.dropped[k]];
    if (used + size > tally.tallest) {
      if (columns.start.size() == MAX_DROPPED_COLUMNS) return std::nullopt;
      columns.start.push_back(k);
      used = 0;
    }
    used += size;
  }
  columns.start.push_back(tally.dropped.size());
  return columns;
}

double draw_bin_columns(const PackingTally& tally, const DroppedColumns& dropped, double top,
                        std::string& svg) {
  std::vector<Column> columns;
  for (std::size_t bin = 0; bin < tally.capacities.size(); ++bin) {
    const std::size_t* items = tally.by_bin.data();
    columns.push_back({items + tally.bin_start[bin], items + tally.bin_start[bin + 1],
                       static_cast<std::int32_t>(bin), bin_lines(tally, bin)});
  }
  const std::size_t dropped_columns = dropped.start.size() - 1;
  for (std::size_t k = 0; k < dropped_columns; ++k) {
    const std::size_t* first = tally.dropped.data() + dropped.start[k];
    const std::size_t* last = tally.dropped.data() + dropped.start[k + 1];
    columns.push_back({first, last, -1, dropped_lines(tally, first, last, k, dropped_columns)});
  }

  double width = MIN_COLUMN_WIDTH;
  std::size_t lines = 0;
  for (const Column& column : columns) {
    lines = std::max(lines, column.lines.size());
    for (const std::string& line : column.lines) {
      width = std::max(width, std::ceil(text_width(line, LABEL_FONT)));
    }
  }
  const auto per_row = std::max<std::size_t>(
      1, static_cast<std::size_t>((PAGE_WIDTH - 2 * MARGIN + GAP) / (width + GAP)));
  const double row_height = PLOT_HEIGHT + lines * LINE + ROW_GAP;
  const double scale = scale_of(tally);

  for (std::size_t k = 0; k < columns.size(); ++k) {
    const Column& column = columns[k];
    const double x = MARGIN + (k % per_row) * (width + GAP);
    const double bottom = top + (k / per_row) * row_height + PLOT_HEIGHT;
    if (column.bin >= 0) {
      const auto bin = static_cast<std::size_t>(column.bin);
      svg += "<g class=\"bin-column\" data-bin=\"" + std::to_string(bin) + "\" data-capacity=\"" +
             std::to_string(tally.capacities[bin]) + "\" data-fill=\"" +
             std::to_string(tally.fill[bin]) + "\">\n<rect class=\"bin\" x=\"" + coordinate(x) +
             "\" y=\"" + coordinate(bottom - tally.capacities[bin] * scale) + "\" width=\"" +
             coordinate(width) + "\" height=\"" + coordinate(tally.capacities[bin] * scale) +
             "\"/>\n";
    } else {
      if (k == tally.capacities.size()) {
        svg += "<g class=\"dropped-items\" data-columns=\"" + std::to_string(dropped_columns) +
               "\">\n";
      }
      svg += "<g class=\"dropped-column\" data-column=\"" +
             std::to_string(k - tally.capacities.size()) + "\">\n";
    }
    draw_items(tally, column, x, width, bottom, svg);
    for (std::size_t line = 0; line < column.lines.size(); ++line) {
      append_text(svg, x + width / 2, bottom + (line + 1) * LINE, "middle",
                  line == 0 ? "name" : "label", column.lines[line]);
    }
    svg += "</g>\n";
  }
  if (dropped_columns > 0) svg += "</g>\n";
  const std::size_t rows = (columns.size() + per_row - 1) / per_row;
  return rows * row_height - ROW_GAP;
}

}  // namespace binpack::draw
