// Upper bounds on the knapsack of every room up to a largest one at once, where rooms are too
// large in units of the sizes' divisor for an exact table: sizes and rooms are counted in whole
// grains of a fixed fraction of the largest room, rounded down. A selection that fits a room
// still fits it so counted (its rounded sizes add up to at most its sizes over the grain, an
// integer no more than the room's grains), so the table's best bounds the true best from above;
// classes smaller than a grain weigh in whole, as if they took no room. One table answers every
// room of a check, for about what a few searches of single rooms cost.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/base/knobs.h"
#include "solver/knapsack/knapsack_class.h"
#include "solver/knapsack/knapsack_table.h"

namespace binpack {

class KnapsackCeiling {
 public:
  // False, building nothing, when the table would take more than `work` steps.
  bool build(const std::vector<KnapsackClass>& classes, std::int64_t largest_room,
             std::int64_t work);
  // Pre: build() returned true and room <= its largest_room. At least the best weight that the
  // room holds.
  std::int64_t upper(std::int64_t room) const {
    return table_.best(room / grain_, nullptr) + free_weight_;
  }

 private:
  static constexpr std::int64_t GRAINS = knobs::CEILING_GRAINS;  // in the largest room
  std::int64_t grain_ = 1;
  std::int64_t free_weight_ = 0;  // of the classes smaller than a grain, all their items
  std::vector<KnapsackClass> coarse_;
  KnapsackTable table_{KnapsackTable::Selections::dropped};
};

}  // namespace binpack
