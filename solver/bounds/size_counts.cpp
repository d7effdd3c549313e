#include "solver/bounds/size_counts.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace binpack {

bool size_counts_refute(const std::vector<SizeDemand>& sizes,
                        const std::vector<RoomSupply>& rooms) {
  // From the largest size down: the items of size t or more grow by each class, and the rooms
  // that take one of them grow as t falls, so both counts move forward once over their classes.
  std::int64_t items = 0;         // items of size t or more
  std::size_t taking = 0;         // rooms[0 .. taking) take an item of size t
  std::int64_t taking_count = 0;  // how many rooms those classes hold
  for (std::size_t j = 0; j < sizes.size(); ++j) {
    assert(j == 0 || sizes[j].size < sizes[j - 1].size);
    const std::int64_t t = sizes[j].size;
    items += sizes[j].demand;
    while (taking < rooms.size() && rooms[taking].room >= t) taking_count += rooms[taking++].count;
    // Any two items of size t or more fill at least this much: a smaller room holds one of them.
    const std::int64_t two = sizes[j].demand >= 2 || j == 0 ? 2 * t : t + sizes[j - 1].size;
    std::int64_t places = taking_count;
    for (std::size_t k = 0; k < taking && places < items && rooms[k].room >= two; ++k) {
      places += (rooms[k].room / t - 1) * rooms[k].count;
    }
    if (places < items) return true;
  }
  return false;
}

}  // namespace binpack
