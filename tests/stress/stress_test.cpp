// The real executable against the literal reference: thousands of generated instances, written
// the many ways the instance text allows, through standard input and through file arguments.
// Under the sanitizer build any report from the tool lands on its standard error, which must
// stay empty.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "instance_families.h"
#include "oracle/literal_search.h"
#include "support/files.h"
#include "support/tool_process.h"

namespace binpack::testing {
namespace {

constexpr std::size_t INSTANCES_PER_FAMILY = 200;
// In a sanitizer build the leak check at exit costs several times a small run; a sample of the
// runs keeps it.
constexpr std::size_t LEAK_CHECK_EVERY = 32;

std::int32_t pick(Random& random, std::int32_t low, std::int32_t high) {
  return uniform(random, low, high);
}

template <std::size_t N>
std::string_view pick(Random& random, const std::string_view (&choices)[N]) {
  return choices[pick(random, 0, static_cast<std::int32_t>(N) - 1)];
}

// The numbers of the instance in input order, leaving out the last size when `truncate`.
std::vector<std::int32_t> numbers_of(const Instance& instance, bool truncate) {
  std::vector<std::int32_t> numbers{static_cast<std::int32_t>(instance.capacity.size())};
  numbers.insert(numbers.end(), instance.capacity.begin(), instance.capacity.end());
  numbers.push_back(static_cast<std::int32_t>(instance.size.size()));
  numbers.insert(numbers.end(), instance.size.begin(), instance.size.end());
  if (truncate) numbers.pop_back();
  return numbers;
}

// Any of the six white-space bytes before and between the numbers, plus signs and leading
// zeros, and after the last number text that must never be read.
std::string render(const std::vector<std::int32_t>& numbers, Random& random, bool truncated) {
  static constexpr std::string_view WHITE_SPACE = " \t\n\v\f\r";
  static constexpr std::string_view TRAILERS[] = {"", "\n", "\r\n", " 7 8 9\n", " x", "\t-1 ?\n"};
  // A truncated instance must not get its missing size from the trailer.
  static constexpr std::string_view TRUNCATED_TRAILERS[] = {"", "\n", " x", " -1"};
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::int32_t blanks = pick(random, i == 0 ? 0 : 1, 3);
    for (std::int32_t k = 0; k < blanks; ++k) text += WHITE_SPACE[pick(random, 0, 5)];
    if (pick(random, 0, 7) == 0) text += '+';
    if (pick(random, 0, 7) == 0) text += "00";
    text += std::to_string(numbers[i]);
  }
  text += truncated ? pick(random, TRUNCATED_TRAILERS) : pick(random, TRAILERS);
  return text;
}

// One run of the tool: the text it is given and what it must answer.
struct Trial {
  std::string text;
  bool truncated = false;      // the last size is missing: rejected with status 1
  bool through_files = false;  // file arguments instead of the standard streams
  bool check_leaks = false;
  std::string expected;  // the assignment text
};

struct Answer {
  ToolRun outcome;
  std::string written;  // what reached the output, stream or file
};

Answer answer(const ScratchDir& scratch, const Trial& trial) {
  if (!trial.through_files) {
    Answer result{run_tool({.input = trial.text, .leak_check = trial.check_leaks}), ""};
    result.written = result.outcome.out;
    return result;
  }
  const std::string in_path = scratch.path("instance").string();
  const std::string out_path = scratch.path("assignment").string();
  write_file(in_path, trial.text);
  Answer result{run_tool({.args = {in_path, out_path}, .leak_check = trial.check_leaks}), ""};
  result.written = read_file(out_path).value_or("(no output file)");
  return result;
}

class Stress : public ::testing::TestWithParam<Family> {};

TEST_P(Stress, ExecutableMatchesLiteralSearch) {
  // The family's seed, moved off the one the differential test uses so the instances differ.
  Random random(GetParam().seed ^ 0x57e55000u);
  std::vector<Trial> trials(INSTANCES_PER_FAMILY);
  for (std::size_t i = 0; i < trials.size(); ++i) {
    const Instance instance = GetParam().make(random);
    Trial& trial = trials[i];
    trial.truncated = pick(random, 0, 9) == 0;
    trial.through_files = pick(random, 0, 3) == 0;
    trial.check_leaks = i % LEAK_CHECK_EVERY == 0;
    trial.text = render(numbers_of(instance, trial.truncated), random, trial.truncated);
    if (!trial.truncated) trial.expected = oracle::literal_assignment(instance);
  }

  // Two runs at a time: a sanitizer build spends most of a small run starting up.
  const ScratchDir scratch[2];
  for (std::size_t i = 0; i < trials.size(); i += 2) {
    std::future<Answer> second;
    if (i + 1 < trials.size()) {
      second =
          std::async(std::launch::async, answer, std::cref(scratch[1]), std::cref(trials[i + 1]));
    }
    std::vector<Answer> answers{answer(scratch[0], trials[i])};
    if (second.valid()) answers.push_back(second.get());
    for (std::size_t k = 0; k < answers.size(); ++k) {
      const Trial& trial = trials[i + k];
      const ToolRun& outcome = answers[k].outcome;
      const std::string context = "instance " + std::to_string(i + k) + ": " + trial.text;
      ASSERT_FALSE(outcome.hung) << context;
      ASSERT_EQ(outcome.err, "") << context;
      ASSERT_EQ(outcome.signal, 0) << context;
      ASSERT_EQ(outcome.status, trial.truncated ? 1 : 0) << context;
      ASSERT_EQ(answers[k].written, trial.expected) << context;
      if (trial.through_files) {
        ASSERT_EQ(outcome.out, "") << context;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, Stress, ::testing::ValuesIn(instance_families()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace binpack::testing
