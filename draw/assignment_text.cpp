#include "draw/assignment_text.h"

#include <cstddef>
#include <string_view>
#include <utility>

namespace binpack::draw {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

AssignmentReader::AssignmentReader(const std::vector<std::int32_t>& capacities,
                                   const std::vector<std::int32_t>& sizes)
    : capacities_(capacities),
      sizes_(sizes),
      bins_(sizes.size(), -1),
      fill_(capacities.size(), 0) {}

bool AssignmentReader::end_number() {
  place_ = Place::between;
  if (negative_) {
    // "-0" is bin 0, "-1" a dropped item; value_ is at most 1 here.
    if (value_ == 1) {
      ++item_;
      return true;
    }
  }
  const auto bin = static_cast<std::size_t>(value_);
  fill_[bin] += sizes_[item_];
  if (fill_[bin] > capacities_[bin]) return false;
  bins_[item_++] = static_cast<std::int32_t>(bin);
  return true;
}

bool AssignmentReader::feed(std::string_view piece) {
  const auto bin_count = static_cast<std::int64_t>(capacities_.size());
  for (const char c : piece) {
    switch (place_) {
      case Place::rejected:
        return false;
      case Place::between:
        if (is_space(c)) continue;
        // Any number after the last item's is one too many.
        if (item_ == sizes_.size()) break;
        negative_ = c == '-';
        value_ = 0;
        if (c == '+' || c == '-') {
          place_ = Place::after_sign;
          continue;
        }
        if (!is_digit(c)) break;
        place_ = Place::in_digits;
        value_ = c - '0';
        if (value_ >= bin_count) break;
        continue;
      case Place::after_sign:
        if (!is_digit(c)) break;
        place_ = Place::in_digits;
        value_ = c - '0';
        if (negative_ ? value_ > 1 : value_ >= bin_count) break;
        continue;
      case Place::in_digits:
        if (is_space(c)) {
          if (!end_number()) break;
          continue;
        }
        if (!is_digit(c)) break;
        // Leading zeros keep the value; any digit after a non-zero one only makes it larger, so
        // it is out of range as soon as it passes the largest bin index (or 1 after a minus).
        value_ = value_ * 10 + (c - '0');
        if (negative_ ? value_ > 1 : value_ >= bin_count) break;
        continue;
    }
    place_ = Place::rejected;
    return false;
  }
  return place_ != Place::rejected;
}

bool AssignmentReader::finish(std::vector<std::int32_t>& bins) {
  if (place_ == Place::in_digits && !end_number()) place_ = Place::rejected;
  if (place_ != Place::between || item_ != sizes_.size()) return false;
  bins = std::move(bins_);
  return true;
}

bool read_assignment(std::string_view text, const std::vector<std::int32_t>& capacities,
                     const std::vector<std::int32_t>& sizes, std::vector<std::int32_t>& bins) {
  AssignmentReader reader(capacities, sizes);
  return reader.feed(text) && reader.finish(bins);
}

}  // namespace binpack::draw
