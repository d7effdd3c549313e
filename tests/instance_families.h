// Seeded generators of small instances, each family aimed at a different part of the search.
//
// Every draw goes through the helpers of support/random_draws.h rather than the standard
// distributions and std::shuffle, whose results differ between standard libraries: a seed
// written in the source must give the same instances with any of them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/instance.h"
#include "support/random_draws.h"

namespace binpack::testing {

struct Family {
  std::string name;
  std::uint64_t seed;  // the family's own, so that adding a family changes no other
  // How many times slower than a typical family one instance is, for the tool or the reference;
  // sweeps cut the costly families into more pieces so that the pieces take similar times.
  std::int32_t cost;
  Instance (*make)(Random&);
  bool large_values = false;  // one of large_value_families()
};

inline void PrintTo(const Family& family, std::ostream* out) {
  *out << family.name;
}

// Every family, small enough for the literal reference to answer quickly, but for those below.
const std::vector<Family>& instance_families();

// The family of instance_families() with this name; throws std::out_of_range if there is none.
const Family& family_named(const std::string& name);

// The families of values of 10^8 and more: as small, but the solver still spends up to seconds on
// one of their instances, so only the sweeps made for them draw on them.
const std::vector<Family>& large_value_families();

// One piece of a sweep over a family: its instances come from a generator seeded with the
// family's seed and the piece's index.
struct FamilyChunk {
  const Family* family;
  std::int32_t index;
  std::int32_t count;  // pieces the family is cut into

  Random random() const;
  std::string name() const { return family->name + "_" + std::to_string(index); }
};

inline void PrintTo(const FamilyChunk& chunk, std::ostream* out) {
  *out << chunk.name();
}

// Every family of instance_families(), or of large_value_families() when `large`, cut into
// `pieces` times its cost pieces.
std::vector<FamilyChunk> family_chunks(std::int32_t pieces, bool large);

// The instances of one piece when a sweep takes `per_family` instances of every family.
std::int32_t instances_in(const FamilyChunk& chunk, std::int32_t per_family);

}  // namespace binpack::testing
