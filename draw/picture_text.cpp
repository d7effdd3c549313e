#include "draw/picture_text.h"

#include <cstdio>

namespace binpack::draw {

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

std::string grouped(std::int64_t value) {
  const std::string digits = std::to_string(value);
  const std::size_t sign = value < 0 ? 1 : 0;
  std::string text = digits.substr(0, sign);
  for (std::size_t i = sign; i < digits.size(); ++i) {
    if (i > sign && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string percent_down(std::int64_t part, std::int64_t whole) {
  if (whole <= 0) return "0.0%";
  // Totals reach 2^31 times the number of bins, and a thousand times that overflows 64 bits.
  __extension__ using Wide = unsigned __int128;
  const auto tenths = static_cast<std::uint64_t>(Wide(static_cast<std::uint64_t>(part)) * 1000 /
                                                 static_cast<std::uint64_t>(whole));
  std::string text = std::to_string(tenths / 10);
  text += '.';
  text += static_cast<char>('0' + tenths % 10);
  text += '%';
  return text;
}

std::string plural(std::int64_t count, std::string_view word) {
  std::string text = grouped(count);
  text += ' ';
  text += word;
  if (count != 1) text += 's';
  return text;
}

double text_width(std::string_view text, double font_size) {
  // Advance widths in em, each the largest of those fonts' for that character, rounded up.
  double em = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      em += 0.64;
    } else if (c == ' ' || c == ',' || c == '.' || c == ':' || c == '/' || c == '(' || c == ')' ||
               c == 'i' || c == 'l' || c == 'j' || c == 'f' || c == 't' || c == 'r') {
      em += 0.42;
    } else if (c == 'm' || c == 'w' || c == '%' || c == 'W' || c == 'M') {
      em += 1.0;
    } else if (c >= 'a' && c <= 'z') {
      em += 0.66;
    } else {
      em += 0.86;  // capitals, '#' and the rest
    }
  }
  return em * font_size;
}

std::string coordinate(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string_view trimmed(text);
  while (trimmed.back() == '0') trimmed.remove_suffix(1);
  if (trimmed.back() == '.') trimmed.remove_suffix(1);
  if (trimmed == "-0") return "0";
  return std::string(trimmed);
}

void append_text(std::string& svg, double x, double y, std::string_view anchor,
                 std::string_view css_class, std::string_view content) {
  svg += "<text x=\"";
  svg += coordinate(x);
  svg += "\" y=\"";
  svg += coordinate(y);
  svg += "\" text-anchor=\"";
  svg += anchor;
  svg += "\" class=\"";
  svg += css_class;
  svg += "\">";
  svg += xml_escape(content);
  svg += "</text>\n";
}

}  // namespace binpack::draw
