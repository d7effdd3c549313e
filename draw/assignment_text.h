// Reading an assignment in the tool's output format and checking it against its instance.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace binpack::draw {

// Reads the text of an assignment piece by piece, checking each number as it ends, so that the
// memory it takes is that of the instance however long the text is, and a text that can no
// longer be a valid assignment (a number too many, a bin overfilled, a byte out of place) is
// rejected at once, without reading the rest. The rules are those of read_assignment.
class AssignmentReader {
 public:
  // The instance's capacities and sizes must outlive the reader.
  AssignmentReader(const std::vector<std::int32_t>& capacities,
                   const std::vector<std::int32_t>& sizes);

  // Takes the next piece of the text. False once the text read so far is the start of no valid
  // assignment; nothing need be read after that.
  bool feed(std::string_view piece);

  // Ends the text: true when it was a valid assignment, whose bins are then in `bins`, in input
  // order.
  bool finish(std::vector<std::int32_t>& bins);

 private:
  enum class Place { between, after_sign, in_digits, rejected };
  bool end_number();

  const std::vector<std::int32_t>& capacities_;
  const std::vector<std::int32_t>& sizes_;
  std::vector<std::int32_t> bins_;  // one per item, those before item_ read
  std::vector<std::int64_t> fill_;  // per bin, the sizes of the items read into it
  std::size_t item_ = 0;            // the number of numbers read to their end
  Place place_ = Place::between;
  bool negative_ = false;   // the number being read has a minus sign
  std::int64_t value_ = 0;  // its digits so far, never more than the number of bins
};

// Reads one decimal integer per item (an optional sign directly before the digits), separated
// and optionally surrounded by white space (space, tab, line feed, vertical tab, form feed,
// carriage return), as the tool writes them. Accepts the text only if it holds exactly
// `sizes.size()` numbers and nothing else, every number is -1 or a bin index below
// `capacities.size()`, and no bin receives more than its capacity. Fills `bins` in input order.
bool read_assignment(std::string_view text, const std::vector<std::int32_t>& capacities,
                     const std::vector<std::int32_t>& sizes, std::vector<std::int32_t>& bins);

}  // namespace binpack::draw
