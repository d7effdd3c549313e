#include "solver/knapsack/knapsack_table.h"

#include <algorithm>
#include <cassert>
#include <numeric>

#include "solver/base/vector_kernels.h"

namespace binpack {

bool KnapsackTable::build(const std::vector<KnapsackClass>& classes, std::int64_t largest_room,
                          std::int64_t work) {
  std::int64_t unit = 0;
  for (const KnapsackClass& k : classes) {
    if (k.weight > 0 && k.count > 0 && k.size <= largest_room) unit = std::gcd(unit, k.size);
  }
  if (unit == 0) unit = std::max<std::int64_t>(1, largest_room);
  const std::int64_t entries = largest_room / unit + 1;
  next_pieces_.clear();
  for (std::size_t c = 0; c < classes.size(); ++c) {
    const KnapsackClass& k = classes[c];
    if (k.weight <= 0 || k.count <= 0 || k.size > largest_room) continue;
    const auto units = static_cast<std::size_t>(k.size / unit);
    if (k.count >= largest_room / k.size) {
      // As many as any room holds are on offer: one pass that may take the class again.
      next_pieces_.push_back({static_cast<std::int32_t>(c), UNBOUNDED, units, k.weight});
      continue;
    }
    for (std::int64_t left = k.count, n = 1; left > 0; left -= n, n *= 2) {
      const std::int64_t items = std::min(n, left);
      next_pieces_.push_back({static_cast<std::int32_t>(c), static_cast<std::int32_t>(items),
                              static_cast<std::size_t>(items) * units, k.weight});
    }
  }
  if (static_cast<std::int64_t>(next_pieces_.size()) * entries > work) return false;
  // The same pieces as the table holds: neighbouring nodes mostly differ only in how many items
  // of a class are left beyond what any room holds, which the table does not see.
  if (built_ && next_pieces_ == pieces_ && unit == unit_ &&
      static_cast<std::size_t>(entries) == entries_ && classes.size() == class_count_) {
    return true;
  }
  pieces_.swap(next_pieces_);
  unit_ = unit;
  class_count_ = classes.size();
  entries_ = static_cast<std::size_t>(entries);
  built_ = true;
  // Every layer but the first is written.
  grow_table(layers_,
             selections_ == Selections::kept ? (pieces_.size() + 1) * entries_ : 2 * entries_);
  std::fill_n(layers_.begin(), entries_, 0.0);
  for (std::size_t p = 0; p < pieces_.size(); ++p) {
    tick(poll_);
    const Piece& piece = pieces_[p];
    const auto weight = static_cast<double>(piece.weight);
    const double* in = &layers_[layer(p)];
    double* out = &layers_[layer(p + 1)];
    const std::size_t below = std::min(piece.units, entries_);
    std::copy(in, in + below, out);
    if (piece.items == UNBOUNDED) {
      // Upwards within the piece's own layer, so that an entry may take the class once more on
      // top of an entry that has it already.
      for (std::size_t u = below; u < entries_; ++u) {
        out[u] = std::max(in[u], out[u - piece.units] + weight);
      }
    } else {
      fold_piece(in, out, below, entries_, piece.units, static_cast<double>(piece.items) * weight);
    }
  }
  return true;
}

std::int64_t KnapsackTable::best(std::int64_t room, std::vector<std::int32_t>* take) const {
  std::size_t u = static_cast<std::size_t>(room / unit_);
  assert(u < entries_);
  const auto weight = static_cast<std::int64_t>(layers_[layer(pieces_.size()) + u]);
  assert(take == nullptr || selections_ == Selections::kept);
  if (take != nullptr) {
    // Back through the layers: an entry that a piece's layer improved took that piece.
    take->assign(class_count_, 0);
    for (std::size_t p = pieces_.size(); p-- > 0;) {
      const Piece& piece = pieces_[p];
      const double* before = &layers_[p * entries_];
      const double* after = &layers_[(p + 1) * entries_];
      if (piece.items == UNBOUNDED) {
        for (; after[u] != before[u]; u -= piece.units) {
          ++(*take)[static_cast<std::size_t>(piece.index)];
        }
      } else if (after[u] != before[u]) {
        (*take)[static_cast<std::size_t>(piece.index)] += piece.items;
        u -= piece.units;
      }
    }
  }
  return weight;
}

}  // namespace binpack
