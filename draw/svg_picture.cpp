#include "draw/svg_picture.h"

#include "draw/picture_parts.h"
#include "draw/picture_text.h"

namespace binpack::draw {

namespace {

constexpr double HEADER = 76;  // the title and the totals above the columns or the summary

void draw_totals(const PackingTally& tally, std::string& svg) {
  const auto bins = static_cast<std::int64_t>(tally.capacities.size());
  const auto items = static_cast<std::int64_t>(tally.sizes.size());
  const auto dropped = static_cast<std::int64_t>(tally.dropped.size());
  svg += "<g class=\"totals\" data-bins=\"" + std::to_string(bins) + "\" data-items=\"" +
         std::to_string(items) + "\" data-capacity=\"" + std::to_string(tally.capacity_total) +
         "\" data-packed-items=\"" + std::to_string(items - dropped) + "\" data-packed-size=\"" +
         std::to_string(tally.packed_total) + "\" data-dropped-items=\"" + std::to_string(dropped) +
         "\" data-dropped-size=\"" + std::to_string(tally.dropped_total) + "\">\n";
  append_text(svg, MARGIN, MARGIN + 16, "start", "title",
              plural(bins, "bin") + ", " + plural(items, "item"));
  append_text(svg, MARGIN, MARGIN + 38, "start", "note",
              "packed " + plural(items - dropped, "item") + " of total size " +
                  grouped(tally.packed_total) + " into capacity " + grouped(tally.capacity_total) +
                  " (" + percent_down(tally.packed_total, tally.capacity_total) + ")");
  append_text(
      svg, MARGIN, MARGIN + 56, "start", "note",
      "dropped " + plural(dropped, "item") + " of total size " + grouped(tally.dropped_total));
  svg += "</g>\n";
}

}  // namespace

std::string svg_picture(const std::vector<std::int32_t>& capacities,
                        const std::vector<std::int32_t>& sizes,
                        const std::vector<std::int32_t>& bins) {
  const PackingTally tally(capacities, sizes, bins);
  std::optional<DroppedColumns> dropped;
  if (capacities.size() <= MAX_BIN_COLUMNS) dropped = cut_dropped_columns(tally);

  std::string body;
  const double top = MARGIN + HEADER;
  const double height =
      dropped ? draw_bin_columns(tally, *dropped, top, body) : draw_fill_profile(tally, top, body);
  const std::string width = coordinate(PAGE_WIDTH);
  const std::string page_height = coordinate(top + height + MARGIN);

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" +
         page_height + "\" viewBox=\"0 0 " + width + " " + page_height +
         "\" font-family=\"sans-serif\" font-size=\"" + coordinate(NOTE_FONT) + "\" class=\"" +
         (dropped ? "columns" : "summary") + "\">\n";
  svg += "<style>.title{font-size:16px;font-weight:bold}.label,.name{font-size:" +
         coordinate(LABEL_FONT) +
         "px}.name{fill:#000}.label{fill:#222}"
         ".bin{fill:#fafafa;stroke:#444;stroke-width:1}.note{fill:#333}"
         ".grid{stroke:#ccc;stroke-width:1}.profile{fill:#8fb3d9;stroke:#36648b;stroke-width:1}"
         "</style>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  draw_totals(tally, svg);
  svg += body;
  svg += "</svg>\n";
  return svg;
}

}  // namespace binpack::draw
