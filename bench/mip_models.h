// Feasibility questions as integer programs for CBC, and their answers read back as packings.
//
//   mip_models.h    the question (sizes largest first, rooms), a packing, and the two models:
//                   - compact: one integer per item size and bin, the number of such items in
//                     the bin; a row per size (all of them placed) and per bin (its room);
//                   - arc flow (Valerio de Carvalho): a path from 0 to a room's node per bin,
//                     each arc an item of one size or a unit of waste; a row per node (flow in =
//                     flow out), per size (at least its count taken) and per room (at most its
//                     number of bins end there). Its size grows with the largest room.
//   mip_models.cpp  building both, solving them with CBC, decoding a solution into a packing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace binpack_mip {

// Does every item fit the bins at once?
struct Question {
  std::vector<std::int64_t> size;  // item sizes, largest first
  std::vector<std::int64_t> room;  // each bin's room, in bin order
};

// A bin for every item of a question, in its order.
using Packing = std::vector<std::int32_t>;

enum class Answer { fits, infeasible, unknown, too_large };

struct Solved {
  Answer answer = Answer::unknown;
  Packing packing;  // filled when answer == fits
};

struct SolveOptions {
  double seconds = 10;      // CPU seconds CBC may take
  bool preprocess = true;   // CBC's own preprocessing (on by default, as a user runs it)
  bool relaxation = false;  // solve the LP relaxation only: fits then means "the LP says so"
  std::int64_t max_columns = 3'000'000;  // larger models are not built: too_large
};

// The compact model. Post: a fits answer carries a packing that decode checked for counts only;
// the caller checks it against the rooms.
Solved solve_compact(const Question& q, const SolveOptions& options);

// The arc-flow model over nodes 0..(largest room, capped at the total size).
Solved solve_arc_flow(const Question& q, const SolveOptions& options);

// Whether `p` places every item of `q` within the rooms; `why` says what is wrong otherwise.
bool is_packing(const Question& q, const Packing& p, std::string& why);

}  // namespace binpack_mip
