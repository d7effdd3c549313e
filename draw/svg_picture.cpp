#include "draw/svg_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace binpack::draw {

namespace {

// Layout in SVG user units (pixels when displayed at 100%).
constexpr double MARGIN = 20;
constexpr double HEADER = 76;        // title and totals above the columns
constexpr double MIN_WIDTH = 480;    // room for the totals however few the columns
constexpr double PLOT_HEIGHT = 360;  // the tallest column
constexpr double COLUMN_WIDTH = 88;
constexpr double GAP = 28;
constexpr double FOOTER = 44;  // bin name and fill below each column
constexpr double LABEL_MIN_HEIGHT = 14;
constexpr int FONT_SIZE = 12;

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string_view trimmed(text);
  // "12.00" reads better as "12"; coordinates need no more than two decimals.
  while (trimmed.back() == '0') trimmed.remove_suffix(1);
  if (trimmed.back() == '.') trimmed.remove_suffix(1);
  return std::string(trimmed);
}

std::string percent(std::int64_t part, std::int64_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", whole > 0 ? 100.0 * double(part) / double(whole) : 0);
  return text;
}

std::string plural(std::int64_t count, std::string_view word) {
  std::string text = std::to_string(count);
  text += ' ';
  text += word;
  if (count != 1) text += 's';
  return text;
}

// A soft colour per item that neighbours in the input tell apart.
std::string item_colour(std::size_t item) {
  const int hue = static_cast<int>((item * 137) % 360);
  return "hsl(" + std::to_string(hue) + ",55%,72%)";
}

class Writer {
 public:
  explicit Writer(double scale) : scale_(scale) {}

  void text(double x, double y, std::string_view anchor, std::string_view css_class,
            std::string_view content) {
    svg += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"";
    svg += anchor;
    svg += "\" class=\"";
    svg += css_class;
    svg += "\">" + xml_escape(content) + "</text>\n";
  }

  // One item as a block of its size, its bottom at `bottom`; returns the height drawn.
  double item(std::size_t index, std::int32_t size, std::int32_t bin, double x, double bottom,
              bool dropped) {
    const double height = size * scale_;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string.
    std::string label = "#";
    label += std::to_string(index);
    label += ": ";
    label += std::to_string(size);
    std::string title = "item ";
    title += std::to_string(index);
    title += ", size ";
    title += std::to_string(size);
    title += dropped ? ", dropped" : ", bin ";
    if (!dropped) title += std::to_string(bin);
    svg += "<g class=\"item";
    svg += dropped ? " dropped" : "";
    svg += "\" data-index=\"" + std::to_string(index) + "\" data-size=\"" + std::to_string(size) +
           "\" data-bin=\"" + std::to_string(bin) + "\">";
    svg += "<title>" + xml_escape(title) + "</title>";
    svg += "<rect x=\"" + number(x) + "\" y=\"" + number(bottom - height) + "\" width=\"" +
           number(COLUMN_WIDTH) + "\" height=\"" + number(height) + "\" fill=\"" +
           (dropped ? std::string("#d0d0d0") : item_colour(index)) + "\"/>";
    svg += "</g>\n";
    if (height >= LABEL_MIN_HEIGHT) {
      text(x + COLUMN_WIDTH / 2, bottom - height / 2 + FONT_SIZE * 0.35, "middle", "label", label);
    }
    return height;
  }

  std::string svg;

 private:
  double scale_;
};

}  // namespace

std::string xml_escape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string svg_picture(const std::vector<std::int32_t>& capacities,
                        const std::vector<std::int32_t>& sizes,
                        const std::vector<std::int32_t>& bins) {
  const std::size_t bin_count = capacities.size();
  std::vector<std::int64_t> fill(bin_count, 0);
  std::vector<std::vector<std::size_t>> contents(bin_count);
  std::vector<std::size_t> dropped;
  std::int64_t capacity_total = 0;
  std::int64_t packed_total = 0;
  std::int64_t dropped_total = 0;
  std::int32_t tallest = 1;
  for (const std::int32_t capacity : capacities) {
    capacity_total += capacity;
    tallest = std::max(tallest, capacity);
  }
  for (std::size_t item = 0; item < sizes.size(); ++item) {
    if (bins[item] < 0) {
      dropped.push_back(item);
      dropped_total += sizes[item];
      tallest = std::max(tallest, sizes[item]);  // a dropped item may be larger than every bin
    } else {
      const auto bin = static_cast<std::size_t>(bins[item]);
      contents[bin].push_back(item);
      fill[bin] += sizes[item];
      packed_total += sizes[item];
    }
  }
  const double scale = PLOT_HEIGHT / tallest;

  // The dropped items fill columns as tall as the tallest bin, one after another.
  std::size_t dropped_columns = 0;
  {
    double used = PLOT_HEIGHT;
    for (const std::size_t item : dropped) {
      const double height = sizes[item] * scale;
      if (used + height > PLOT_HEIGHT + 1e-9) {
        ++dropped_columns;
        used = 0;
      }
      used += height;
    }
  }

  const double dropped_x = MARGIN + bin_count * (COLUMN_WIDTH + GAP) + (dropped.empty() ? 0 : GAP);
  const double width =
      std::max(MIN_WIDTH, dropped_x + dropped_columns * (COLUMN_WIDTH + GAP) - GAP + MARGIN);
  const double height = MARGIN + HEADER + PLOT_HEIGHT + FOOTER + MARGIN;
  const double bottom = MARGIN + HEADER + PLOT_HEIGHT;

  Writer out(scale);
  out.svg.reserve(512 + 400 * sizes.size() + 300 * bin_count);
  out.svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out.svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
             number(height) + "\" viewBox=\"0 0 " + number(width) + " " + number(height) +
             "\" font-family=\"sans-serif\" font-size=\"" + std::to_string(FONT_SIZE) + "\">\n";
  out.svg +=
      "<style>.title{font-size:16px;font-weight:bold}.label{font-size:11px}"
      ".bin{fill:#fafafa;stroke:#444;stroke-width:1}.item rect{stroke:#fff;stroke-width:1}"
      ".dropped rect{stroke:#888}.note{fill:#333}</style>\n";
  out.svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";

  const auto items = static_cast<std::int64_t>(sizes.size());
  const auto dropped_count = static_cast<std::int64_t>(dropped.size());
  out.svg += "<g class=\"totals\" data-bins=\"" + std::to_string(bin_count) + "\" data-items=\"" +
             std::to_string(items) + "\" data-capacity=\"" + std::to_string(capacity_total) +
             "\" data-packed-items=\"" + std::to_string(items - dropped_count) +
             "\" data-packed-size=\"" + std::to_string(packed_total) + "\" data-dropped-items=\"" +
             std::to_string(dropped_count) + "\" data-dropped-size=\"" +
             std::to_string(dropped_total) + "\">\n";
  out.text(MARGIN, MARGIN + 16, "start", "title",
           plural(static_cast<std::int64_t>(bin_count), "bin") + ", " + plural(items, "item"));
  out.text(MARGIN, MARGIN + 38, "start", "note",
           "packed " + plural(items - dropped_count, "item") + " of total size " +
               std::to_string(packed_total) + " into capacity " + std::to_string(capacity_total) +
               " (" + percent(packed_total, capacity_total) + ")");
  out.text(MARGIN, MARGIN + 56, "start", "note",
           "dropped " + plural(dropped_count, "item") + " of total size " +
               std::to_string(dropped_total));
  out.svg += "</g>\n";

  for (std::size_t bin = 0; bin < bin_count; ++bin) {
    const double x = MARGIN + bin * (COLUMN_WIDTH + GAP);
    const double column = capacities[bin] * scale;
    out.svg += "<g class=\"bin-column\" data-bin=\"" + std::to_string(bin) + "\" data-capacity=\"" +
               std::to_string(capacities[bin]) + "\" data-fill=\"" + std::to_string(fill[bin]) +
               "\">\n";
    out.svg += "<rect class=\"bin\" x=\"" + number(x) + "\" y=\"" + number(bottom - column) +
               "\" width=\"" + number(COLUMN_WIDTH) + "\" height=\"" + number(column) + "\"/>\n";
    double stacked = 0;
    for (const std::size_t item : contents[bin]) {
      stacked +=
          out.item(item, sizes[item], static_cast<std::int32_t>(bin), x, bottom - stacked, false);
    }
    out.text(x + COLUMN_WIDTH / 2, bottom + 16, "middle", "note", "bin " + std::to_string(bin));
    out.text(x + COLUMN_WIDTH / 2, bottom + 32, "middle", "note",
             std::to_string(fill[bin]) + " / " + std::to_string(capacities[bin]) + " (" +
                 percent(fill[bin], capacities[bin]) + ")");
    out.svg += "</g>\n";
  }

  if (!dropped.empty()) {
    out.svg += "<g class=\"dropped-items\">\n";
    out.text(dropped_x + COLUMN_WIDTH / 2, bottom + 16, "middle", "note", "dropped");
    out.text(dropped_x + COLUMN_WIDTH / 2, bottom + 32, "middle", "note",
             "total " + std::to_string(dropped_total));
    double x = dropped_x - (COLUMN_WIDTH + GAP);
    double used = PLOT_HEIGHT;
    for (const std::size_t item : dropped) {
      const double item_height = sizes[item] * scale;
      if (used + item_height > PLOT_HEIGHT + 1e-9) {
        x += COLUMN_WIDTH + GAP;
        used = 0;
      }
      used += out.item(item, sizes[item], -1, x, bottom - used, true);
    }
    out.svg += "</g>\n";
  }

  out.svg += "</svg>\n";
  return out.svg;
}

}  // namespace binpack::draw
