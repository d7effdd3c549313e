#include "solver/feasibility/exchange_search.h"

#include <algorithm>
#include <cassert>

#include "solver/base/knobs.h"

namespace binpack {
std::uint64_t ExchangeSearch::next_random() {
  // splitmix64: small, fast and the same everywhere.
  std::uint64_t z = (random_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t ExchangeSearch::tabu_end() {
  return move_ + knobs::TABU_TENURE_BASE + next_random() % knobs::TABU_TENURE_SPREAD;
}

bool ExchangeSearch::allowed(std::int32_t item, std::int32_t bin, std::int64_t gain) const {
  return tabu_bin_[item] != bin || tabu_until_[item] <= move_ || gain > 0;
}

void ExchangeSearch::propose(std::int32_t bin, const std::int32_t* out, std::int32_t out_count,
                             std::int32_t first, std::int32_t second, std::int64_t gain) {
  const std::int32_t in_count = second >= 0 ? 2 : 1;
  const std::int32_t spread = out_count - in_count;
  if (best_.bin >= 0 && (gain < best_.gain || (gain == best_.gain && spread < best_.spread)))
    return;
  // Of equal exchanges, each seen so far is kept with the same chance.
  if (best_.bin >= 0 && gain == best_.gain && spread == best_.spread) {
    if (next_random() % ++ties_ != 0) return;
  } else {
    ties_ = 1;
  }
  best_.bin = bin;
  best_.out_count = out_count;
  best_.in_count = in_count;
  best_.out[0] = out_count > 0 ? out[0] : -1;
  best_.out[1] = out_count > 1 ? out[1] : -1;
  best_.in[0] = first;
  best_.in[1] = second;
  best_.gain = gain;
  best_.spread = spread;
}

void ExchangeSearch::consider(const PartialPlacement& placement, std::int32_t bin,
                              const std::int32_t* out, std::int32_t out_count, WorkBudget& work) {
  const std::span<const std::int32_t> unplaced = pool_;
  const auto m = static_cast<std::int32_t>(unplaced.size());
  std::int64_t out_total = 0;
  std::int64_t out_low = 0;   // the sizes leaving, smaller first, to recognise exchanges that
  std::int64_t out_high = 0;  // would only put equal sizes back
  for (std::int32_t k = 0; k < out_count; ++k) out_total += placement.size(out[k]);
  if (out_count == 1) out_low = placement.size(out[0]);
  if (out_count == 2) {
    out_low = std::min(placement.size(out[0]), placement.size(out[1]));
    out_high = std::max(placement.size(out[0]), placement.size(out[1]));
  }
  const std::int64_t space = placement.free(bin) + out_total;
  const std::int64_t smallest = placement.size(unplaced[m - 1]);
  work.add(1);
  if (space < smallest) return;
  const auto size_at = [&](std::int32_t p) -> std::int64_t { return placement.size(unplaced[p]); };
  const auto first_fitting = [&](std::int32_t from, std::int64_t room) {
    return placement.first_fitting(unplaced, from, room);
  };
  const auto offer = [&](std::int32_t in_count, std::int32_t a, std::int32_t c, std::int64_t gain) {
    propose(bin, out, out_count, unplaced[a], in_count > 1 ? unplaced[c] : -1, gain);
  };

  // One item in: the largest that fits and is allowed, and not an equal size for the one out.
  std::uint64_t steps = 0;
  for (std::int32_t p = first_fitting(0, space); p < m; ++p) {
    ++steps;
    const std::int64_t gain = size_at(p) - out_total;
    if (out_count == 1 && size_at(p) == out_low) continue;
    if (!allowed(unplaced[p], bin, gain)) continue;
    offer(1, p, -1, gain);
    break;
  }
  // Two in: for each first item, the largest partner after it that fits; the first items
  // fall in size, so once the two largest from one on cannot beat the best pair, none can.
  std::int64_t best_pair = -1;
  for (std::int32_t a = first_fitting(0, space - smallest); a + 1 < m; ++a) {
    ++steps;
    const std::int64_t first = size_at(a);
    if (first + size_at(a + 1) <= best_pair) break;
    for (std::int32_t c = first_fitting(a + 1, space - first); c < m; ++c) {
      ++steps;
      const std::int64_t second = size_at(c);
      if (first + second <= best_pair) break;
      const std::int64_t gain = first + second - out_total;
      if (out_count == 2 && second == out_low && first == out_high) continue;
      if (!allowed(unplaced[a], bin, gain) || !allowed(unplaced[c], bin, gain)) continue;
      best_pair = first + second;
      offer(2, a, c, gain);
      break;
    }
  }
  work.add(steps);
}

void ExchangeSearch::consider_bin(const PartialPlacement& placement, std::int32_t bin,
                                  WorkBudget& work) {
  // No exchange gains more size than the bin's free room (worth has no such bound).
  if (!weighted_ && best_.bin >= 0 && best_.gain > placement.free(bin)) return;
  in_bin_.clear();
  for (std::int32_t item = placement.first(bin); item != PartialPlacement::kNone;
       item = placement.next(item)) {
    in_bin_.push_back(item);
  }
  const auto k = static_cast<std::int32_t>(in_bin_.size());
  work.add(static_cast<std::uint64_t>(k) + 1);
  const auto scan = [&](const std::int32_t* out, std::int32_t out_count) {
    if (weighted_) {
      consider_weighted(placement, bin, out, out_count, work);
    } else {
      consider(placement, bin, out, out_count, work);
    }
  };
  scan(nullptr, 0);
  for (std::int32_t i = 0; i < k && !work.spent(); ++i) scan(&in_bin_[i], 1);
  if (k > knobs::EXCHANGE_PAIRS_UP_TO) return;
  std::int32_t pair[2];
  for (std::int32_t i = 0; i < k; ++i) {
    for (std::int32_t j = i + 1; j < k && !work.spent(); ++j) {
      pair[0] = in_bin_[i];
      pair[1] = in_bin_[j];
      scan(pair, 2);
    }
  }
}

void ExchangeSearch::apply(PartialPlacement& placement) {
  for (std::int32_t k = 0; k < best_.out_count; ++k) {
    const std::int32_t item = best_.out[k];
    placement.unplace(item);
    tabu_bin_[item] = best_.bin;
    tabu_until_[item] = tabu_end();
  }
  for (std::int32_t k = 0; k < best_.in_count; ++k) placement.place(best_.in[k], best_.bin);
  ++moves_;
}

void ExchangeSearch::kick(PartialPlacement& placement) {
  for (std::int32_t emptied = 0; emptied < knobs::KICK_BINS; ++emptied) {
    const std::int32_t bin = random_open_bin(placement);
    while (placement.first(bin) != PartialPlacement::kNone) {
      const std::int32_t item = placement.first(bin);
      placement.unplace(item);
      tabu_bin_[item] = bin;
      tabu_until_[item] = tabu_end();
    }
  }
  best_total_ = placement.unplaced_total();
  ++kicks_;
}

bool ExchangeSearch::refill(PartialPlacement& placement, std::int32_t bin, WorkBudget& work) {
  in_bin_.clear();
  for (std::int32_t item = placement.first(bin); item != PartialPlacement::kNone;
       item = placement.next(item)) {
    in_bin_.push_back(item);
  }
  const std::int64_t before = placement.free(bin);
  if (before == 0) return false;
  for (const std::int32_t item : in_bin_) placement.unplace(item);
  packer_.fill_bin(placement, bin, knobs::REFILL_STEPS, false, work);
  work.add(2 * in_bin_.size());
  if (placement.free(bin) < before) {
    for (const std::int32_t item : in_bin_) {
      if (placement.bin_of(item) == PartialPlacement::kNone) {
        tabu_bin_[item] = bin;
        tabu_until_[item] = tabu_end();
      }
    }
    ++refills_;
    return true;
  }
  // Not fuller: the bin gets its own items back.
  while (placement.first(bin) != PartialPlacement::kNone) placement.unplace(placement.first(bin));
  for (const std::int32_t item : in_bin_) placement.place(item, bin);
  return false;
}

std::int32_t ExchangeSearch::random_open_bin(const PartialPlacement& placement) {
  const auto bins = static_cast<std::uint64_t>(placement.bin_count());
  auto bin = static_cast<std::int32_t>(next_random() % bins);
  while (is_aside_[bin]) bin = static_cast<std::int32_t>(next_random() % bins);
  return bin;
}

void ExchangeSearch::set_aside(PartialPlacement& placement, std::int32_t reserve) {
  const std::int32_t bins = placement.bin_count();
  is_aside_.assign(static_cast<std::size_t>(bins), 0);
  aside_.clear();
  // Fewer where there are few bins: most must stay open for the exchanges to work on.
  reserve = std::min(reserve, (bins - 2) / 2);
  if (reserve <= 0) return;
  for (std::int32_t b = 0; b < bins; ++b) aside_.push_back(b);
  std::partial_sort(aside_.begin(), aside_.begin() + reserve, aside_.end(),
                    [&placement](std::int32_t a, std::int32_t b) {
                      return placement.room(a) != placement.room(b)
                                 ? placement.room(a) > placement.room(b)
                                 : a < b;
                    });
  aside_.resize(static_cast<std::size_t>(reserve));
  for (const std::int32_t bin : aside_) {
    is_aside_[bin] = 1;
    while (placement.first(bin) != PartialPlacement::kNone) placement.unplace(placement.first(bin));
  }
}

bool ExchangeSearch::settle(PartialPlacement& placement, WorkBudget& work) {
  const auto m = static_cast<std::int32_t>(placement.unplaced().size());
  const auto k = static_cast<std::int32_t>(aside_.size());
  std::int64_t room = 0;
  aside_free_.resize(aside_.size());
  for (std::int32_t r = 0; r < k; ++r) {
    aside_free_[r] = placement.free(aside_[r]);
    room += aside_free_[r];
  }
  if (placement.unplaced_total() > room) return false;
  placement.unplaced_largest_first(pool_);
  choice_.assign(static_cast<std::size_t>(m), -1);
  // Depth first, largest item first, each into the next bin set aside with room for it; of
  // bins with equal free room only the first is tried.
  std::int32_t depth = 0;
  std::uint64_t steps = 0;
  while (depth >= 0 && depth < m && steps < knobs::SETTLE_STEPS) {
    ++steps;
    const std::int64_t size = placement.size(pool_[depth]);
    std::int32_t r = choice_[depth];
    if (r >= 0) aside_free_[r] += size;
    for (++r; r < k; ++r) {
      if (aside_free_[r] < size) continue;
      bool repeat = false;
      for (std::int32_t q = 0; q < r && !repeat; ++q) repeat = aside_free_[q] == aside_free_[r];
      if (!repeat) break;
    }
    if (r < k) {
      choice_[depth] = r;
      aside_free_[r] -= size;
      ++depth;
    } else {
      choice_[depth] = -1;
      --depth;
    }
  }
  work.add(steps * static_cast<std::uint64_t>(k));
  if (depth != m) return false;
  for (std::int32_t d = 0; d < m; ++d) placement.place(pool_[d], aside_[choice_[d]]);
  return true;
}

bool ExchangeSearch::run(PartialPlacement& placement, WorkBudget& work, std::uint64_t seed,
                         std::int32_t reserve, bool weighted) {
  assert(placement.consistent());
  const auto n = static_cast<std::size_t>(placement.item_count());
  tabu_until_.assign(n, 0);
  tabu_bin_.assign(n, PartialPlacement::kNone);
  weighted_ = weighted;
  if (weighted_) {
    size_.resize(n);
    for (std::size_t i = 0; i < n; ++i) size_[i] = placement.size(static_cast<std::int32_t>(i));
    unplaced_for_.assign(n, 0);
  }
  random_ = seed;
  move_ = 0;
  const std::int32_t bins = placement.bin_count();
  if (bins == 0) return placement.unplaced().empty();
  set_aside(placement, reserve);
  best_total_ = placement.unplaced_total();
  std::uint64_t last_better = 0;
  while (!placement.unplaced().empty()) {
    if (work.spent()) return false;
    if (!aside_.empty() && settle(placement, work)) break;
    ++move_;
    placement.unplaced_largest_first(pool_);
    work.add(pool_.size());
    if (weighted_) rank_pool();
    best_ = Move{};
    ties_ = 0;
    const auto start = static_cast<std::int32_t>(next_random() % static_cast<std::uint64_t>(bins));
    for (std::int32_t t = 0; t < bins; ++t) {
      if (work.spent()) return false;
      const std::int32_t bin = (start + t) % bins;
      if (!is_aside_[bin]) consider_bin(placement, bin, work);
      if (best_.bin >= 0 && best_.gain > 0) break;
    }
    if (best_.bin < 0) {
      // No exchange fits anywhere: every unplaced item is larger than any bin could free.
      kick(placement);
      last_better = move_;
      continue;
    }
    if (best_.gain <= 0) {
      bool refilled = false;
      for (std::int32_t t = 0; t < knobs::REFILL_TRIES && !refilled && !work.spent(); ++t) {
        refilled = refill(placement, random_open_bin(placement), work);
      }
      if (!refilled) apply(placement);
    } else {
      apply(placement);
    }
    if (weighted_) age_unplaced(placement);
    if (placement.unplaced_total() < best_total_) {
      best_total_ = placement.unplaced_total();
      last_better = move_;
    } else if (move_ - last_better > knobs::EXCHANGE_PATIENCE) {
      kick(placement);
      last_better = move_;
    }
  }
  assert(placement.consistent());
  return true;
}

}  // namespace binpack
