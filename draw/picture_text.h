// The words and numbers of the picture, and how wide they are drawn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace binpack::draw {

// Replaces the five characters with a meaning in XML text and attribute values by references.
std::string xml_escape(std::string_view text);

// A count or size with a comma between groups of three digits: "9,666".
std::string grouped(std::int64_t value);

// part/whole in percent, rounded down to a tenth: "99.9%" for 9,666 of 9,669, so that only a
// full bin shows "100.0%". Requires 0 <= part and 0 < whole; shows "0.0%" when whole is 0.
std::string percent_down(std::int64_t part, std::int64_t whole);

// "1 item", "2 items"; the count grouped.
std::string plural(std::int64_t count, std::string_view word);

// An upper bound on the width of `text` in pixels at `font_size` in the common sans-serif fonts
// (DejaVu Sans, Liberation Sans, Arial, Helvetica): labels laid out by it never overlap.
double text_width(std::string_view text, double font_size);

// SVG coordinates with at most two decimals and no trailing zeros: "12", "3.5".
std::string coordinate(double value);

// Appends a <text> element; `content` is escaped.
void append_text(std::string& svg, double x, double y, std::string_view anchor,
                 std::string_view css_class, std::string_view content);

}  // namespace binpack::draw
