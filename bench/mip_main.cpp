// binpack_mip: whether a prefix of the items, largest first, fits the bins, asked of a MIP
// solver (CBC), with every answer checked, since a general solver can be wrong.
//
//   binpack_mip [--arc-flow] [--seconds S] [--no-preprocess] INSTANCE LENGTH...
//
// For each LENGTH k, asks whether the k largest items (in the tool's order) can all be placed,
// under S CPU seconds (default 10), and prints one line:
//
//   <k> <answer> <CPU seconds> <check>
//
//   answer  fits | infeasible | unknown (no answer within the time) | too-large (model not built)
//   check   for fits: verified (the packing was checked against the rooms) or wrong:<why>;
//           for infeasible: confirmed:total (more size than room), confirmed:large-items (more
//           items over half the largest room than bins that take them), confirmed:size-classes
//           (the items of some size or more have more size than the bins that take them),
//           confirmed:arc-flow-lp
//           (the arc-flow model's LP relaxation has no solution: a second model's word, in
//           floating point, not a proof), wrong:best-fit (best fit decreasing places them),
//           wrong:packed-without-preprocessing (asked again with CBC's preprocessing off, it
//           packs them), unverified:same-without-preprocessing (it says infeasible again), or
//           unverified; "-" otherwise.
//
// Exit status 0; 1 on bad arguments or a rejected instance; 4 if any answer was shown wrong.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "mip_models.h"
#include "reader/instance_reader.h"
#include "solver/base/packing_state.h"
#include "solver/search/order_by_size.h"

namespace {

using binpack_mip::Answer;
using binpack_mip::Question;

// Best fit decreasing: each item into the bin it leaves least room in. True if all are placed.
bool best_fit_places(const Question& q) {
  std::vector<std::int64_t> left = q.room;
  for (const std::int64_t s : q.size) {
    std::size_t best = left.size();
    for (std::size_t b = 0; b < left.size(); ++b) {
      if (left[b] >= s && (best == left.size() || left[b] < left[best])) best = b;
    }
    if (best == left.size()) return false;
    left[best] -= s;
  }
  return true;
}

// Items of more than half the largest room can share no bin, so there must be a bin able to
// take each of them, counted from the largest down.
bool large_items_refute(const Question& q) {
  const std::int64_t top = *std::max_element(q.room.begin(), q.room.end());
  std::vector<std::int64_t> room = q.room;
  std::sort(room.rbegin(), room.rend());
  for (std::size_t i = 0; i < q.size.size() && 2 * q.size[i] > top; ++i) {
    if (i >= room.size() || room[i] < q.size[i]) return true;
  }
  return false;
}

// Items of size s or more go only into bins of room s or more, so their total must fit those
// bins' total room, for every s.
bool size_classes_refute(const Question& q) {
  std::vector<std::int64_t> room = q.room;
  std::sort(room.rbegin(), room.rend());
  std::int64_t size = 0, taking = 0;
  std::size_t b = 0;
  for (std::size_t i = 0; i < q.size.size(); ++i) {
    size += q.size[i];
    if (i + 1 < q.size.size() && q.size[i + 1] == q.size[i]) continue;
    while (b < room.size() && room[b] >= q.size[i]) taking += room[b++];
    if (size > taking) return true;
  }
  return false;
}

std::string check_infeasible(const Question& q, const binpack_mip::SolveOptions& options) {
  std::int64_t size = 0, room = 0;
  for (const std::int64_t s : q.size) size += s;
  for (const std::int64_t r : q.room) room += r;
  if (best_fit_places(q)) return "wrong:best-fit";
  if (size > room) return "confirmed:total";
  if (large_items_refute(q)) return "confirmed:large-items";
  if (size_classes_refute(q)) return "confirmed:size-classes";
  binpack_mip::SolveOptions lp = options;
  lp.relaxation = true;
  if (binpack_mip::solve_arc_flow(q, lp).answer == Answer::infeasible) {
    return "confirmed:arc-flow-lp";
  }
  return "unverified";
}

const char* answer_name(Answer a) {
  switch (a) {
    case Answer::fits:
      return "fits";
    case Answer::infeasible:
      return "infeasible";
    case Answer::unknown:
      return "unknown";
    case Answer::too_large:
      return "too-large";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  binpack_mip::SolveOptions options;
  bool arc_flow = false;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    const std::string flag = argv[arg];
    if (flag == "--arc-flow") {
      arc_flow = true;
    } else if (flag == "--no-preprocess") {
      options.preprocess = false;
    } else if (flag == "--seconds" && arg + 1 < argc) {
      options.seconds = std::atof(argv[++arg]);
    } else {
      std::fprintf(stderr, "binpack_mip: unknown option %s\n", argv[arg]);
      return 1;
    }
  }
  if (arg >= argc) {
    std::fprintf(stderr,
                 "usage: binpack_mip [--arc-flow] [--seconds S] [--no-preprocess] "
                 "INSTANCE LENGTH...\n");
    return 1;
  }
  const int fd = ::open(argv[arg++], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  binpack::PackingState state;
  binpack::FdSource source(fd);
  if (!binpack::read_instance(source, state) || !binpack::order_by_size(state)) return 1;
  int status = 0;
  for (; arg < argc; ++arg) {
    const long k = std::atol(argv[arg]);
    if (k < 1 || k > state.item_count) {
      std::fprintf(stderr, "binpack_mip: length %s is not 1..%d\n", argv[arg], state.item_count);
      return 1;
    }
    Question q;
    q.size.assign(state.item_size.begin(), state.item_size.begin() + k);
    q.room.assign(state.bin_room.begin(), state.bin_room.end());
    const std::clock_t start = std::clock();
    const binpack_mip::Solved solved =
        arc_flow ? binpack_mip::solve_arc_flow(q, options) : binpack_mip::solve_compact(q, options);
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    std::string check = "-";
    std::string why;
    if (solved.answer == Answer::fits) {
      check = binpack_mip::is_packing(q, solved.packing, why) ? "verified" : "wrong:" + why;
    } else if (solved.answer == Answer::infeasible) {
      check = check_infeasible(q, options);
      if (check == "unverified" && options.preprocess) {
        // CBC's preprocessing has been seen to cut off packings: ask again without it.
        binpack_mip::SolveOptions plain = options;
        plain.preprocess = false;
        const binpack_mip::Solved again =
            arc_flow ? binpack_mip::solve_arc_flow(q, plain) : binpack_mip::solve_compact(q, plain);
        if (again.answer == Answer::fits && binpack_mip::is_packing(q, again.packing, why)) {
          check = "wrong:packed-without-preprocessing";
        } else if (again.answer == Answer::infeasible) {
          check = "unverified:same-without-preprocessing";
        }
      }
    }
    if (check.rfind("wrong", 0) == 0) status = 4;
    for (char& c : check) c = c == ' ' ? '-' : c;
    std::printf("%ld %s %.3f %s\n", k, answer_name(solved.answer), seconds, check.c_str());
    std::fflush(stdout);
  }
  return status;
}
