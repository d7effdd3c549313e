// Seeded generators of small instances, each family aimed at a different part of the search.
#pragma once

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "oracle/literal_search.h"

namespace binpack::testing {

using Random = std::mt19937_64;

struct Family {
  std::string name;
  oracle::Instance (*make)(Random&);
};

inline void PrintTo(const Family& family, std::ostream* out) { *out << family.name; }

// Every family, small enough for the literal reference to answer quickly.
const std::vector<Family>& instance_families();

}  // namespace binpack::testing
