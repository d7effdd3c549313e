// The command line, through the real executable: which streams and files it reads and writes,
// the assignment text byte for byte, and the exit status. The tool never prints anything but the
// assignment, so standard error is empty in every run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "instance_families.h"
#include "support/files.h"
#include "support/instance.h"
#include "support/tool_process.h"

namespace binpack {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_tool;
using testing::StdoutKind;
using testing::ToolCall;
using testing::ToolRun;

// A fresh directory per test, removed afterwards.
class CommandLine : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return scratch_.path(name).string(); }

  std::string write(const std::string& name, const std::string& text) const {
    testing::write_file(path(name), text);
    return path(name);
  }

  // The contents of a file, or nothing if it does not exist.
  static std::optional<std::string> contents(const std::string& file) { return read_file(file); }

  testing::ScratchDir scratch_;
  const fs::path dir_ = scratch_.path();
};

// ---------------------------------------------------------------------------------------------
// Instance text to assignment text and status, over the standard streams and over named files.

struct Row {
  const char* name;
  const char* instance;
  const char* assignment;  // exact text, every number followed by one space; empty if rejected
  int status;
};

const Row ROWS[] = {
    // Reading and writing.
    {"item_fills_bin_exactly", "1 5 1 5", "0 ", 0},
    {"only_item_dropped", "1 5 1 6", "-1 ", 0},
    {"worked_example", "2 10 5 4 7 6 3 2", "0 -1 1 0 ", 0},
    {"text_after_last_size_unread", "1 5 1 5 99 x", "0 ", 0},
    {"letter_glued_to_last_size", "1 5 1 5x", "0 ", 0},
    {"plus_sign", "1 +5 1 5", "0 ", 0},
    {"leading_zeros_are_decimal", "1 5 1 007", "-1 ", 0},
    {"hex_capacity_reads_zero", "1 0x1F 1 5", "", 1},
    {"sign_apart_from_digits", "1 5 1 - 5", "", 1},
    {"bin_count_zero", "0", "", 1},
    {"item_count_zero", "1 5 0", "", 1},
    {"second_capacity_negative", "2 5 -3 1 1", "", 1},
    {"capacity_zero", "2 5 0 3 5 4 3", "", 1},
    {"input_ends_before_last_size", "1 5 2 3", "", 1},
    {"size_not_a_number", "2 5 7 3 5 x 3", "", 1},
    {"byte_order_mark",
     "\xef\xbb\xbf"
     "1 5 1 5",
     "", 1},
    // Ordering by size: the first of equal largest sizes, and the exchange that reverses ties.
    {"first_largest_taken_first", "2 5 5 3 3 5 5", "-1 0 1 ", 0},
    {"exchange_reverses_equal_sizes", "3 5 3 3 3 3 3 5", "2 1 0 ", 0},
    // Search and elimination.
    {"bins_tried_in_index_order", "3 2 9 4 3 3 3 3", "1 1 1 ", 0},
    {"size_equal_to_room_fits", "2 5 7 3 5 4 3", "0 1 1 ", 0},
    {"backtracking", "2 4 3 3 3 2 2", "1 0 0 ", 0},
    {"largest_fits_no_bin", "2 4 4 3 9 1 1", "-1 0 0 ", 0},
    {"dropping_disturbs_the_order", "1 10 4 7 4 3 2", "0 -1 -1 0 ", 0},
    {"three_drops_at_one_position", "2 5 5 5 3 3 3 3 3", "0 1 -1 -1 -1 ", 0},
    {"every_item_dropped", "2 1 1 3 5 5 5", "-1 -1 -1 ", 0},
    {"last_item_dropped", "2 6 6 5 4 4 2 2 2", "0 1 0 1 -1 ", 0},
    {"two_drops_at_one_position", "2 4 4 4 3 3 2 2", "0 1 -1 -1 ", 0},
    // Rooms and sizes whose sums leave the 32-bit range.
    {"largest_values_fill_every_bin",
     "3 2147483647 2147483647 2147483647 4 2147483647 2147483647 2147483647 1", "0 1 2 -1 ", 0},
    {"halves_of_largest_values",
     "2 2147483647 2147483647 4 1073741824 1073741823 1073741824 1073741823", "0 0 1 1 ", 0},
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

enum class Channel { streams, files };

void PrintTo(Channel channel, std::ostream* os) {
  *os << (channel == Channel::streams ? "streams" : "files");
}

class Assignment : public CommandLine,
                   public ::testing::WithParamInterface<std::tuple<Row, Channel>> {};

TEST_P(Assignment, MatchesRow) {
  const auto& [row, channel] = GetParam();
  if (channel == Channel::streams) {
    const ToolRun run = run_tool({.input = row.instance});
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.assignment);
    EXPECT_EQ(run.err, "");
  } else {
    const std::string input = write("instance.txt", row.instance);
    // A stale output file is truncated, whatever the outcome.
    const std::string output = write("assignment.txt", "stale text that must disappear");
    const ToolRun run = run_tool({.args = {input, output}});
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(contents(output), row.assignment);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Assignment,
                         ::testing::Combine(::testing::ValuesIn(ROWS),
                                            ::testing::Values(Channel::streams, Channel::files)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Channel::streams ? "_streams"
                                                                               : "_files");
                         });

// The examples shipped with the tool produce the assignments the documentation shows.
TEST_F(CommandLine, Examples) {
  const struct {
    const char* file;
    const char* assignment;
  } examples[] = {
      {"worked_example.txt", "0 -1 1 0 "},
      {"tight_fit.txt", "1 0 0 0 1 1 "},
      {"dropped_items.txt", "0 -1 -1 0 "},
  };
  for (const auto& example : examples) {
    const ToolRun run =
        run_tool({.args = {BINPACK_TEST_DATA "/../../examples/" + std::string(example.file)}});
    EXPECT_EQ(run.status, 0) << example.file;
    EXPECT_EQ(run.out, example.assignment) << example.file;
    EXPECT_EQ(run.err, "") << example.file;
  }
}

// An instance far larger than one read block, one pipe buffer and one write chunk.
TEST_F(CommandLine, LongInstanceThroughPipes) {
  constexpr int ITEMS = 200000;
  std::string instance = "1 " + std::to_string(ITEMS) + "\n" + std::to_string(ITEMS) + "\n";
  std::string assignment;
  for (int i = 0; i < ITEMS; ++i) {
    instance += "1\n";
    assignment += "0 ";
  }
  const ToolRun run = run_tool({.input = instance});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, assignment);
  EXPECT_EQ(run.err, "");
}

// ---------------------------------------------------------------------------------------------
// Files that cannot be read or written.

TEST_F(CommandLine, UnreadableInputIsRejectedAndOutputLeftEmpty) {
  for (const std::string& input : {path("absent.txt"), dir_.string()}) {
    const std::string output = write("assignment.txt", "stale");
    const ToolRun with_output = run_tool({.args = {input, output}, .input = "1 5 1 5"});
    EXPECT_EQ(with_output.status, 1) << input;
    EXPECT_EQ(with_output.out, "") << input;
    EXPECT_EQ(with_output.err, "") << input;
    EXPECT_EQ(contents(output), "") << input;

    fs::remove(output);
    const ToolRun with_new_output = run_tool({.args = {input, output}, .input = "1 5 1 5"});
    EXPECT_EQ(with_new_output.status, 1) << input;
    EXPECT_EQ(contents(output), "") << input << ": the output file is created";

    // Standard input holds a valid instance, but a named input replaces it entirely.
    const ToolRun to_stdout = run_tool({.args = {input}, .input = "1 5 1 5"});
    EXPECT_EQ(to_stdout.status, 1) << input;
    EXPECT_EQ(to_stdout.out, "") << input;
    EXPECT_EQ(to_stdout.err, "") << input;
  }
}

TEST_F(CommandLine, UnwritableOutputGivesStatusTwoUnlessInputIsRejected) {
  const struct {
    const char* name;
    std::string output;
  } destinations[] = {
      {"full device", "/dev/full"},
      {"missing directory", path("absent/assignment.txt")},
      {"directory", dir_.string()},
  };
  const std::string input = write("in.txt", "2 10 5 4 7 6 3 2");
  for (const auto& destination : destinations) {
    const ToolRun accepted = run_tool({.args = {input, destination.output}});
    EXPECT_EQ(accepted.status, 2) << destination.name;
    EXPECT_EQ(accepted.out, "") << destination.name;
    EXPECT_EQ(accepted.err, "") << destination.name;

    const ToolRun rejected = run_tool({.args = {write("bad.txt", "1 5 1 -5"), destination.output}});
    EXPECT_EQ(rejected.status, 1) << destination.name;
    EXPECT_EQ(rejected.out, "") << destination.name;
    EXPECT_EQ(rejected.err, "") << destination.name;

    const ToolRun unopened = run_tool({.args = {path("absent.txt"), destination.output}});
    EXPECT_EQ(unopened.status, 1) << destination.name;
    EXPECT_EQ(unopened.out, "") << destination.name;
    EXPECT_EQ(unopened.err, "") << destination.name;
  }
  EXPECT_FALSE(fs::exists(path("absent")));
}

TEST_F(CommandLine, UnwritableStandardOutput) {
  for (const StdoutKind kind : {StdoutKind::closed, StdoutKind::dev_full}) {
    const char* name = kind == StdoutKind::closed ? "closed" : "/dev/full";
    const ToolRun accepted = run_tool({.input = "1 5 1 5", .stdout_kind = kind});
    EXPECT_EQ(accepted.status, 2) << name;
    EXPECT_EQ(accepted.err, "") << name;

    const ToolRun from_file = run_tool({.args = {write("in.txt", "1 5 1 5")}, .stdout_kind = kind});
    EXPECT_EQ(from_file.status, 2) << name << ", instance from a file";
    EXPECT_EQ(from_file.err, "") << name;

    const ToolRun rejected = run_tool({.input = "1 5 0", .stdout_kind = kind});
    EXPECT_EQ(rejected.status, 1) << name;
    EXPECT_EQ(rejected.err, "") << name;
  }
}

// ---------------------------------------------------------------------------------------------
// Arguments.

TEST_F(CommandLine, SamePathForInputAndOutput) {
  const std::string file = write("instance.txt", "2 10 5 4 7 6 3 2\n");
  const ToolRun run = run_tool({.args = {file, file}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(contents(file), "0 -1 1 0 ");
}

// 100 bins and items to 5% over their capacity, of sizes like theirs: the search runs for
// minutes, so a run of it is still searching when it is stopped.
std::string long_search_instance() {
  testing::Random random(20261219);
  testing::Instance instance;
  std::int64_t capacity = 0;
  for (int b = 0; b < 100; ++b) {
    instance.capacity.push_back(testing::uniform(random, 500, 1500));
    capacity += instance.capacity.back();
  }
  for (std::int64_t total = 0; total <= capacity * 105 / 100; total += instance.size.back()) {
    instance.size.push_back(testing::uniform(random, 1, 1000));
  }
  return testing::to_text(instance);
}

// A run that fails, or is stopped in the middle of its search, leaves the instance file as it
// was when it is also the output file; a separate output file is emptied as soon as the instance
// has been read, as before.
TEST_F(CommandLine, SamePathKeepsTheInstanceWhenTheRunFailsOrIsStopped) {
  const std::string rejected = write("rejected.txt", "1 5 1 -5\n");
  const ToolRun rejected_run = run_tool({.args = {rejected, rejected}});
  EXPECT_EQ(rejected_run.status, 1);
  EXPECT_EQ(contents(rejected), "1 5 1 -5\n");

  const std::string text = long_search_instance();
  const std::string instance = write("instance.txt", text);
  const std::string separate = write("assignment.txt", "stale");
  for (const std::string& output : {instance, separate}) {
    const ToolRun stopped =
        run_tool({.args = {instance, output}, .hang_limit = std::chrono::milliseconds(300)});
    ASSERT_TRUE(stopped.hung) << "the search was to be stopped before it ended";
    EXPECT_EQ(contents(instance), text);
  }
  EXPECT_EQ(contents(separate), "");
}

TEST_F(CommandLine, DashIsAnOrdinaryFileName) {
  write("-", "1 5 1 6");  // the file named "-"; standard input holds a different instance
  const ToolRun input_dash =
      run_tool({.args = {"-"}, .input = "1 5 1 5", .directory = dir_.string()});
  EXPECT_EQ(input_dash.status, 0);
  EXPECT_EQ(input_dash.out, "-1 ");
  EXPECT_EQ(input_dash.err, "");

  const std::string input = write("in.txt", "1 5 1 5");
  const ToolRun output_dash = run_tool({.args = {input, "-"}, .directory = dir_.string()});
  EXPECT_EQ(output_dash.status, 0);
  EXPECT_EQ(output_dash.out, "");
  EXPECT_EQ(output_dash.err, "");
  EXPECT_EQ(contents(path("-")), "0 ");
}

TEST_F(CommandLine, ArgumentsAfterTheSecondAreIgnored) {
  const std::string input = write("in.txt", "2 10 5 4 7 6 3 2");
  const std::string output = path("out.txt");
  const ToolRun run =
      run_tool({.args = {input, output, path("third.txt"), "--help", "-h", ""}, .input = "1 5 0"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(contents(output), "0 -1 1 0 ");
  EXPECT_FALSE(fs::exists(path("third.txt")));
}

// ---------------------------------------------------------------------------------------------
// A producer that never closes its end: the tool decides from what it has, without waiting for
// an end of input that never comes.

struct OpenPipeRow {
  const char* name;
  const char* prefix;
  const char* assignment;
  int status;
};

const OpenPipeRow OPEN_PIPE_ROWS[] = {
    {"instance_then_blank", "1 5 1 5 ", "0 ", 0},
    {"instance_then_letter", "1 5 1 5x", "0 ", 0},
    {"worked_example_then_newline", "2 10 5 4 7 6 3 2\n", "0 -1 1 0 ", 0},
    {"zero_bin_count", "0 ", "", 1},
    {"negative_size", "1 5 1 -5", "", 1},
    {"comma", "1 5,", "", 1},
    {"capacity_overflows", "1 99999999999", "", 1},
};

void PrintTo(const OpenPipeRow& row, std::ostream* os) {
  *os << row.name;
}

class OpenPipe : public ::testing::TestWithParam<OpenPipeRow> {};

TEST_P(OpenPipe, ExitsWithoutEndOfInput) {
  const ToolRun run = run_tool({.input = GetParam().prefix, .keep_input_open = true});
  ASSERT_FALSE(run.hung) << "still waiting for input after ten seconds";
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, GetParam().assignment);
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Prefixes, OpenPipe, ::testing::ValuesIn(OPEN_PIPE_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace binpack
