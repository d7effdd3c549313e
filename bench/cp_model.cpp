// binpack_cp: the same assignment computed with a constraint model (Gecode), as a yardstick for
// the tool's speed against a general solver run the usual way.
//
//   binpack_cp [instance]    reads the instance (standard input if absent) and writes the
//                            assignment to standard output, the same bytes as the tool; exit 0,
//                            1 on a rejected instance, 2 if the assignment could not be written,
//                            3 if the numbers are too large for the model's exact arithmetic,
//                            4 if the model contradicts itself (a fault, never expected).
//
// The model: one variable per position in search order holding its bin, one load variable per
// bin bounded by the bin's capacity, Gecode's binpacking constraint between them, and a search
// that takes the positions in order and tries the smallest bin first. Its first solution is
// therefore the lexicographically smallest assignment, which is the one the depth-first search
// over positions and bins finds first.
//
// The elimination loop needs the position where a failed attempt got stuck deepest. A plain
// depth-first attempt reaches position p exactly when positions 0..p-1 can be packed, so its
// deepest failure is the length of the longest packable prefix of the current order. That
// length only grows from one attempt to the next (dropping the item at that position leaves the
// positions before it alone), so it is found by extending a known packing: first greedily, then
// one item at a time with the model, until the model proves a prefix infeasible.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <gecode/int.hh>
#include <gecode/search.hh>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "frontend/assignment_writer.h"
#include "reader/instance_reader.h"
#include "solver/base/packing_state.h"
#include "solver/search/order_by_size.h"

namespace {

using binpack::PackingState;

std::size_t at(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Whether positions 0..k-1 can be packed, and how.
class PrefixPacking : public Gecode::Space {
 public:
  // `size` holds the sizes of the positions to pack, `room` the largest load of every bin.
  PrefixPacking(const std::vector<int>& size, const std::vector<int>& room)
      : bin_(*this, static_cast<int>(size.size()), 0, static_cast<int>(room.size()) - 1),
        load_(*this, static_cast<int>(room.size())) {
    for (std::size_t b = 0; b < room.size(); ++b) {
      load_[static_cast<int>(b)] = Gecode::IntVar(*this, 0, room[b]);
    }
    Gecode::binpacking(*this, load_, bin_, Gecode::IntArgs(size));
    break_symmetries(size, room);
    Gecode::branch(*this, bin_, Gecode::INT_VAR_NONE(), Gecode::INT_VAL_MIN());
  }

  PrefixPacking(PrefixPacking& other) : Gecode::Space(other) {
    bin_.update(*this, other.bin_);
    load_.update(*this, other.load_);
  }

  Gecode::Space* copy() override { return new PrefixPacking(*this); }

  int bin_of(int position) const { return bin_[position].val(); }

 private:
  // Both constraints keep the lexicographically smallest solution, so the first solution found
  // stays the one the plain search finds:
  // - Two positions i < j of equal size: if a solution put i in a higher bin than j, exchanging
  //   the two items would give a smaller one. So bin[i] <= bin[j], chained over each size.
  // - Two bins b < c of equal room: if c were used before b (by the first position in either),
  //   exchanging their contents would give a smaller solution. So b's first use precedes c's.
  void break_symmetries(const std::vector<int>& size, const std::vector<int>& room) {
    std::map<int, int> last_of_size;
    for (std::size_t p = 0; p < size.size(); ++p) {
      const auto [it, fresh] = last_of_size.try_emplace(size[p], static_cast<int>(p));
      if (!fresh) {
        Gecode::rel(*this, bin_[it->second], Gecode::IRT_LQ, bin_[static_cast<int>(p)]);
        it->second = static_cast<int>(p);
      }
    }
    std::map<int, std::vector<int>> bins_of_room;
    for (std::size_t b = 0; b < room.size(); ++b) {
      bins_of_room[room[b]].push_back(static_cast<int>(b));
    }
    for (const auto& [r, bins] : bins_of_room) {
      if (bins.size() > 1) Gecode::precede(*this, bin_, Gecode::IntArgs(bins));
    }
  }

  Gecode::IntVarArray bin_;
  Gecode::IntVarArray load_;
};

// The instance in the model's units. All sizes are divided by their greatest common divisor g
// and capacities rounded down to a multiple of it, which changes no packing; a bin's room is
// further capped at the total size, which no load can exceed. The propagator sums sizes and
// loads over all bins in plain int, so the model is only exact while those sums stay in range.
class Model {
 public:
  explicit Model(const PackingState& state) : state_(state) {
    std::int64_t g = 0;
    for (std::int32_t p = 0; p < state.item_count; ++p) g = std::gcd(g, state.item_size[at(p)]);
    unit_ = g == 0 ? 1 : g;
  }

  // Whether every prefix of the current order fits the model's arithmetic.
  bool in_range() const {
    std::int64_t total = 0;
    for (std::int32_t p = 0; p < state_.item_count; ++p) total += state_.item_size[at(p)] / unit_;
    const std::int64_t terms = std::int64_t{state_.bin_count} + state_.item_count + 2;
    return total <= std::int64_t{Gecode::Int::Limits::max} / terms;
  }

  // Solves positions 0..k-1. Returns the bin of each, or an empty vector if they cannot be
  // packed. The first solution of the search, hence the lexicographically smallest.
  std::vector<std::int32_t> solve(std::int32_t k) const {
    std::vector<int> size(at(k));
    std::int64_t total = 0;
    for (std::int32_t p = 0; p < k; ++p) {
      size[at(p)] = static_cast<int>(state_.item_size[at(p)] / unit_);
      total += size[at(p)];
    }
    std::vector<int> room(at(state_.bin_count));
    for (std::size_t b = 0; b < room.size(); ++b) {
      room[b] = static_cast<int>(std::min<std::int64_t>(state_.bin_room[b] / unit_, total));
    }
    PrefixPacking root(size, room);
    Gecode::DFS<PrefixPacking> search(&root);
    const std::unique_ptr<PrefixPacking> found(search.next());
    std::vector<std::int32_t> bins;
    if (found) {
      bins.resize(at(k));
      for (std::int32_t p = 0; p < k; ++p) bins[at(p)] = found->bin_of(p);
    }
    return bins;
  }

 private:
  const PackingState& state_;
  std::int64_t unit_ = 1;
};

// Extends a packing of positions 0..bins.size()-1 by first fit for as long as it places every
// next item. Any packing will do here: only the length of the packable prefix matters.
void extend_first_fit(const PackingState& state, std::vector<std::int32_t>& bins) {
  std::vector<std::int64_t> room(state.bin_room.begin(), state.bin_room.end());
  for (std::size_t p = 0; p < bins.size(); ++p) room[at(bins[p])] -= state.item_size[p];
  for (auto p = static_cast<std::int32_t>(bins.size()); p < state.item_count; ++p) {
    const std::int32_t size = state.item_size[at(p)];
    std::int32_t b = 0;
    while (b < state.bin_count && room[at(b)] < size) ++b;
    if (b == state.bin_count) return;
    room[at(b)] -= size;
    bins.push_back(b);
  }
}

enum class Outcome { packed, out_of_range, contradiction };

// The elimination loop with the model in place of the attempts.
Outcome pack_with_model(PackingState& state) {
  const std::int32_t n = state.item_count;
  const Model model(state);
  if (!model.in_range()) return Outcome::out_of_range;
  std::vector<std::int32_t> packed;  // a packing of the longest prefix known to be packable
  while (state.item_count > 0) {
    extend_first_fit(state, packed);
    auto length = static_cast<std::int32_t>(packed.size());
    std::vector<std::int32_t> bins;
    if (length == state.item_count) {
      // Known packable: solved again only for the first solution.
      bins = model.solve(length);
      if (bins.empty()) return Outcome::contradiction;
    } else {
      bins = model.solve(length + 1);
      if (!bins.empty()) {
        packed = std::move(bins);
        continue;
      }
    }
    if (static_cast<std::int32_t>(bins.size()) == state.item_count) {
      for (std::int32_t p = 0; p < state.item_count; ++p) state.item_bin[at(p)] = bins[at(p)];
      break;
    }
    // The attempt fails, deepest at `length`: drop that item exactly as the search loop does.
    const std::int32_t d = --state.item_count;
    state.item_bin[at(d)] = binpack::NO_BIN;
    std::swap(state.item_size[at(d)], state.item_size[at(length)]);
    std::swap(state.item_origin[at(d)], state.item_origin[at(length)]);
  }
  state.item_count = n;
  return Outcome::packed;
}

}  // namespace

int main(int argc, char** argv) {
  int fd = STDIN_FILENO;
  if (argc >= 2) fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  PackingState state;
  binpack::FdSource source(fd);
  if (!binpack::read_instance(source, state)) return 1;
  if (!binpack::order_by_size(state)) return 1;
  switch (pack_with_model(state)) {
    case Outcome::packed:
      break;
    case Outcome::out_of_range:
      return 3;
    case Outcome::contradiction:
      return 4;  // the model refuted a packing it had been shown: a fault in the model
  }
  binpack::FdSink sink(STDOUT_FILENO);
  return binpack::write_assignment(state, sink) ? 0 : 2;
}
