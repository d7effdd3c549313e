// The compact and arc-flow models of a feasibility question, solved by CBC (see mip_models.h).

#include "mip_models.h"

#include <Cbc_C_Interface.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

namespace binpack_mip {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

std::size_t at(std::int64_t i) {
  return static_cast<std::size_t>(i);
}

// A linear program built column by column: the compressed-column form CBC loads.
class Program {
 public:
  int add_row(double low, double high) {
    row_low_.push_back(low);
    row_high_.push_back(high);
    return static_cast<int>(row_low_.size()) - 1;
  }
  int add_column(double low, double high, const std::vector<std::pair<int, double>>& entries) {
    start_.push_back(static_cast<CoinBigIndex>(index_.size()));
    for (const auto& [row, value] : entries) {
      index_.push_back(row);
      value_.push_back(value);
    }
    col_low_.push_back(low);
    col_high_.push_back(high);
    return static_cast<int>(col_low_.size()) - 1;
  }
  std::size_t columns() const { return col_low_.size(); }

  // Solves with objective 0, so that the first integer solution ends the search. Returns the
  // answer and, for fits, the column values.
  std::pair<Answer, std::vector<double>> solve(const SolveOptions& options) {
    const int n = static_cast<int>(col_low_.size());
    std::vector<double> objective(at(n), 0.0);
    std::vector<CoinBigIndex> start = start_;
    start.push_back(static_cast<CoinBigIndex>(index_.size()));
    Cbc_Model* model = Cbc_newModel();
    Cbc_loadProblem(model, n, static_cast<int>(row_low_.size()), start.data(), index_.data(),
                    value_.data(), col_low_.data(), col_high_.data(), objective.data(),
                    row_low_.data(), row_high_.data());
    if (!options.relaxation) {
      for (int c = 0; c < n; ++c) Cbc_setInteger(model, c);
    }
    Cbc_setLogLevel(model, 0);
    Cbc_setParameter(model, "log", "0");
    Cbc_setParameter(model, "sec", std::to_string(options.seconds).c_str());
    if (!options.preprocess) Cbc_setParameter(model, "preprocess", "off");
    // CBC prints banners on standard output, which carries the answers: send them to stderr.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    Cbc_solve(model);
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::pair<Answer, std::vector<double>> result{Answer::unknown, {}};
    const double* best = options.relaxation ? nullptr : Cbc_bestSolution(model);
    if (options.relaxation && Cbc_isProvenOptimal(model)) best = Cbc_getColSolution(model);
    if (Cbc_isProvenInfeasible(model)) {
      result.first = Answer::infeasible;
    } else if (best != nullptr) {
      result.first = Answer::fits;
      result.second.assign(best, best + n);
    }
    Cbc_deleteModel(model);
    return result;
  }

 private:
  std::vector<CoinBigIndex> start_;
  std::vector<int> index_;
  std::vector<double> value_, col_low_, col_high_, row_low_, row_high_;
};

// The distinct sizes of a question, largest first, with their counts and first positions.
struct SizeClasses {
  std::vector<std::int64_t> size, count, first;
  explicit SizeClasses(const Question& q) {
    for (std::size_t p = 0; p < q.size.size(); ++p) {
      if (size.empty() || size.back() != q.size[p]) {
        size.push_back(q.size[p]);
        count.push_back(0);
        first.push_back(static_cast<std::int64_t>(p));
      }
      ++count.back();
    }
  }
  std::size_t types() const { return size.size(); }
};

// Rooms capped at the total size, which no load exceeds: it changes no packing.
std::vector<std::int64_t> capped_rooms(const Question& q) {
  std::int64_t total = 0;
  for (const std::int64_t s : q.size) total += s;
  std::vector<std::int64_t> room = q.room;
  for (auto& r : room) r = std::min(r, total);
  return room;
}

// Puts the next unplaced item of class t into bin b; false when none is left.
bool place(const SizeClasses& classes, std::vector<std::int64_t>& placed, std::size_t t,
           std::int32_t b, Packing& packing) {
  if (placed[t] == classes.count[t]) return false;
  packing[at(classes.first[t] + placed[t]++)] = b;
  return true;
}

}  // namespace

Solved solve_compact(const Question& q, const SolveOptions& options) {
  const SizeClasses classes(q);
  const std::vector<std::int64_t> room = capped_rooms(q);
  Program program;
  for (std::size_t t = 0; t < classes.types(); ++t) {
    program.add_row(static_cast<double>(classes.count[t]), static_cast<double>(classes.count[t]));
  }
  std::vector<int> bin_row(room.size());
  for (std::size_t b = 0; b < room.size(); ++b) {
    bin_row[b] = program.add_row(-INF, static_cast<double>(room[b]));
  }
  std::vector<std::pair<std::size_t, std::size_t>> column_of;  // (class, bin) of each column
  for (std::size_t t = 0; t < classes.types(); ++t) {
    for (std::size_t b = 0; b < room.size(); ++b) {
      if (classes.size[t] > room[b]) continue;
      if (program.columns() >= at(options.max_columns)) return {Answer::too_large, {}};
      const std::int64_t most = std::min(classes.count[t], room[b] / classes.size[t]);
      program.add_column(
          0, static_cast<double>(most),
          {{static_cast<int>(t), 1.0}, {bin_row[b], static_cast<double>(classes.size[t])}});
      column_of.emplace_back(t, b);
    }
  }
  auto [answer, x] = program.solve(options);
  Solved solved{answer, {}};
  if (answer != Answer::fits || options.relaxation) return solved;
  solved.packing.assign(q.size.size(), -1);
  std::vector<std::int64_t> placed(classes.types(), 0);
  for (std::size_t c = 0; c < column_of.size(); ++c) {
    const auto [t, b] = column_of[c];
    for (auto k = std::llround(x[c]); k > 0; --k) {
      place(classes, placed, t, static_cast<std::int32_t>(b), solved.packing);
    }
  }
  return solved;
}

Solved solve_arc_flow(const Question& q, const SolveOptions& options) {
  const SizeClasses classes(q);
  const std::vector<std::int64_t> room = capped_rooms(q);
  const std::int64_t top = *std::max_element(room.begin(), room.end());
  if (top > options.max_columns) return {Answer::too_large, {}};
  // Items along a path come largest first, so an arc of class t leaves only nodes that items
  // of classes 0..t reach.
  std::vector<char> reached(at(top) + 1, 0);
  reached[0] = 1;
  std::vector<std::pair<std::int64_t, std::size_t>> item_arcs;  // (tail, class)
  for (std::size_t t = 0; t < classes.types(); ++t) {
    const std::int64_t w = classes.size[t];
    for (std::int64_t d = 0; d + w <= top; ++d) {
      if (!reached[at(d)]) continue;
      if (static_cast<std::int64_t>(item_arcs.size()) >= options.max_columns) {
        return {Answer::too_large, {}};
      }
      item_arcs.emplace_back(d, t);
      reached[at(d + w)] = 1;
    }
  }
  std::map<std::int64_t, std::vector<std::int32_t>> bins_of_room;
  for (std::size_t b = 0; b < room.size(); ++b) {
    bins_of_room[room[b]].push_back(static_cast<std::int32_t>(b));
    reached[at(room[b])] = 1;
  }
  Program program;
  std::vector<int> node_row(at(top) + 1, -1);  // node 0, the source, has no row
  std::vector<std::int64_t> nodes;
  for (std::int64_t d = 0; d <= top; ++d) {
    if (!reached[at(d)]) continue;
    nodes.push_back(d);
    if (d > 0) node_row[at(d)] = program.add_row(0, 0);
  }
  for (std::size_t t = 0; t < classes.types(); ++t) {
    program.add_row(static_cast<double>(classes.count[t]), INF);
  }
  const int class_row = static_cast<int>(nodes.size()) - 1;
  // An arc: -1 at its tail's row, +1 at its head's; kind >= 0 an item class, -1 waste, -2 exit.
  struct Arc {
    std::int64_t tail, head;
    int kind;
  };
  std::vector<Arc> arcs;
  auto add_arc = [&](std::int64_t tail, std::int64_t head, int kind, double most) {
    std::vector<std::pair<int, double>> entries;
    if (tail > 0) entries.emplace_back(node_row[at(tail)], -1.0);
    if (kind != -2) entries.emplace_back(node_row[at(head)], 1.0);
    if (kind >= 0) entries.emplace_back(class_row + kind, 1.0);
    program.add_column(0, most, entries);
    arcs.push_back({tail, head, kind});
  };
  const auto bins = static_cast<double>(room.size());
  for (const auto& [d, t] : item_arcs) {
    add_arc(d, d + classes.size[t], static_cast<int>(t), static_cast<double>(classes.count[t]));
  }
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) add_arc(nodes[i], nodes[i + 1], -1, bins);
  for (const auto& [r, list] : bins_of_room) {
    add_arc(r, r, -2, static_cast<double>(list.size()));
  }
  auto [answer, x] = program.solve(options);
  Solved solved{answer, {}};
  if (answer != Answer::fits || options.relaxation) return solved;
  // Decompose the flow into paths from the source, each one bin ending at its room's node.
  std::vector<std::vector<std::size_t>> out(at(top) + 1);
  std::vector<std::int64_t> flow(arcs.size());
  for (std::size_t a = 0; a < arcs.size(); ++a) {
    flow[a] = std::llround(x[a]);
    if (flow[a] > 0) out[at(arcs[a].tail)].push_back(a);
  }
  solved.packing.assign(q.size.size(), -1);
  std::vector<std::int64_t> placed(classes.types(), 0);
  std::map<std::int64_t, std::size_t> used_of_room;
  for (std::size_t path = 0; path < room.size(); ++path) {
    std::vector<int> kinds;
    std::int64_t node = 0;
    std::int64_t end = -1;
    while (end < 0) {
      std::size_t a = 0;
      while (a < out[at(node)].size() && flow[out[at(node)][a]] == 0) ++a;
      if (a == out[at(node)].size()) break;  // no flow left here: the flow is used up
      const Arc& arc = arcs[out[at(node)][a]];
      --flow[out[at(node)][a]];
      if (arc.kind == -2) end = node;
      if (arc.kind >= 0) kinds.push_back(arc.kind);
      node = arc.head;
    }
    if (end < 0) break;
    std::size_t& used = used_of_room[end];
    if (used == bins_of_room[end].size()) break;  // more paths end here than bins: left unplaced
    const std::int32_t b = bins_of_room[end][used++];
    for (const int t : kinds) place(classes, placed, at(t), b, solved.packing);
  }
  return solved;
}

bool is_packing(const Question& q, const Packing& p, std::string& why) {
  if (p.size() != q.size.size()) {
    why = "wrong number of items";
    return false;
  }
  std::vector<std::int64_t> load(q.room.size(), 0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] < 0 || at(p[i]) >= q.room.size()) {
      why = "item " + std::to_string(i) + " has no bin";
      return false;
    }
    load[at(p[i])] += q.size[i];
  }
  for (std::size_t b = 0; b < load.size(); ++b) {
    if (load[b] > q.room[b]) {
      why = "bin " + std::to_string(b) + " overfull";
      return false;
    }
  }
  return true;
}

}  // namespace binpack_mip
