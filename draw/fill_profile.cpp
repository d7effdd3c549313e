// The summary of a packing with too many bins to draw one by one: the fill of every bin as a
// percentage of its capacity, sorted fullest first, as one profile across the page; a few
// figures that the profile only shows roughly; and the dropped items' count and total.
#include <algorithm>
#include <numeric>

#include "draw/picture_parts.h"
#include "draw/picture_text.h"

namespace binpack::draw {

namespace {

constexpr double AXIS = 44;  // left of the profile: room for "100%"
constexpr double PROFILE_HEIGHT = 240;
constexpr double LINE = 18;

std::string point(double x, double y) {
  return coordinate(x) + "," + coordinate(y) + " ";
}

// The bin's figures as attributes: data-NAME-bin, data-NAME-fill, data-NAME-capacity.
std::string bin_attributes(const PackingTally& tally, std::string_view name, std::size_t bin) {
  std::string text = " data-";
  text += name;
  text += "-bin=\"" + std::to_string(bin) + "\" data-";
  text += name;
  text += "-fill=\"" + std::to_string(tally.fill[bin]) + "\" data-";
  text += name;
  text += "-capacity=\"" + std::to_string(tally.capacities[bin]) + "\"";
  return text;
}

std::string bin_figure(const PackingTally& tally, std::size_t bin) {
  return "bin " + grouped(static_cast<std::int64_t>(bin)) + ", " + grouped(tally.fill[bin]) +
         " of " + grouped(tally.capacities[bin]) + " (" +
         percent_down(tally.fill[bin], tally.capacities[bin]) + ")";
}

}  // namespace

double draw_fill_profile(const PackingTally& tally, double top, std::string& svg) {
  const std::size_t bins = tally.capacities.size();
  // Fullest first; a fill is at most its capacity, below 2^31, so the cross products fit.
  std::vector<std::size_t> order(bins);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return tally.fill[a] * tally.capacities[b] > tally.fill[b] * tally.capacities[a];
  });
  const auto full =
      static_cast<std::int64_t>(std::count_if(order.begin(), order.end(), [&](std::size_t b) {
        return tally.fill[b] == tally.capacities[b];
      }));
  const auto empty = static_cast<std::int64_t>(
      std::count_if(order.begin(), order.end(), [&](std::size_t b) { return tally.fill[b] == 0; }));
  const std::size_t median = order[bins / 2];
  const std::size_t least = order.back();

  const double left = MARGIN + AXIS;
  const double width = PAGE_WIDTH - MARGIN - left;
  const double plot_top = top + 2 * LINE;  // the heading, then half of the label "100%"
  const double bottom = plot_top + PROFILE_HEIGHT;
  auto y_of = [&](std::size_t bin) {
    return bottom - PROFILE_HEIGHT * double(tally.fill[bin]) / double(tally.capacities[bin]);
  };

  svg += "<g class=\"fill-profile\" data-bins=\"" + std::to_string(bins) + "\" data-full-bins=\"" +
         std::to_string(full) + "\" data-empty-bins=\"" + std::to_string(empty) + "\"" +
         bin_attributes(tally, "median", median) + bin_attributes(tally, "least", least) + ">\n";
  append_text(svg, MARGIN, top + NOTE_FONT, "start", "name",
              "fill of each bin, fullest first: too many bins to draw one by one");
  for (int quarter = 0; quarter <= 4; ++quarter) {
    const double y = bottom - PROFILE_HEIGHT * quarter / 4;
    svg += "<line class=\"grid\" x1=\"" + coordinate(left) + "\" y1=\"" + coordinate(y) +
           "\" x2=\"" + coordinate(left + width) + "\" y2=\"" + coordinate(y) + "\"/>\n";
    append_text(svg, left - 6, y + LABEL_FONT * 0.35, "end", "label",
                std::to_string(25 * quarter) + "%");
  }
  // One step per bin while they are wider than a pixel, else one per pixel: the profile falls,
  // so a pixel's first and last bins bound every bin it covers. Its size follows the page width.
  std::string path = point(left, bottom);
  const auto steps = static_cast<std::size_t>(width);
  if (bins <= steps) {
    for (std::size_t rank = 0; rank < bins; ++rank) {
      const double y = y_of(order[rank]);
      path += point(left + width * rank / bins, y) + point(left + width * (rank + 1) / bins, y);
    }
  } else {
    for (std::size_t pixel = 0; pixel < steps; ++pixel) {
      const std::size_t first = pixel * bins / steps;
      const std::size_t last = (pixel + 1) * bins / steps - 1;
      path += point(left + width * pixel / steps, y_of(order[first])) +
              point(left + width * (pixel + 1) / steps, y_of(order[last]));
    }
  }
  path += point(left + width, bottom);
  svg += "<polygon class=\"profile\" points=\"" + path + "\"/>\n";
  append_text(svg, left, bottom + LINE, "start", "label", "fullest");
  append_text(svg, left + width / 2, bottom + LINE, "middle", "label",
              grouped(static_cast<std::int64_t>(bins)) + " bins by fill");
  append_text(svg, left + width, bottom + LINE, "end", "label", "emptiest");

  const double notes = bottom + LINE + 2 * LINE;
  append_text(svg, MARGIN, notes, "start", "note",
              plural(full, "bin") + " full, " + plural(empty, "bin") + " empty");
  append_text(svg, MARGIN, notes + LINE, "start", "note",
              "median fill: " + bin_figure(tally, median));
  append_text(svg, MARGIN, notes + 2 * LINE, "start", "note",
              "least fill: " + bin_figure(tally, least));
  svg += "</g>\n";

  std::int32_t largest = 0;
  for (const std::size_t item : tally.dropped) largest = std::max(largest, tally.sizes[item]);
  const auto dropped = static_cast<std::int64_t>(tally.dropped.size());
  svg += "<g class=\"dropped-summary\" data-dropped-items=\"" + std::to_string(dropped) +
         "\" data-dropped-size=\"" + std::to_string(tally.dropped_total) +
         "\" data-largest-dropped=\"" + std::to_string(largest) + "\">\n";
  std::string line =
      "dropped " + plural(dropped, "item") + " of total size " + grouped(tally.dropped_total);
  if (dropped > 0) line += ", the largest of size " + grouped(largest);
  append_text(svg, MARGIN, notes + 3 * LINE, "start", "note", line);
  svg += "</g>\n";
  return notes + 3 * LINE + LINE / 2 - top;
}

}  // namespace binpack::draw
