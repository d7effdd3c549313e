// The tool's solver against the literal reference, over thousands of seeded instances per family.
// Each family is cut into pieces that CTest runs as separate tests, side by side.
#include <gtest/gtest.h>

#include "instance_families.h"
#include "oracle/literal_search.h"
#include "support/solver_assignment.h"

namespace binpack::testing {
namespace {

constexpr std::int32_t INSTANCES_PER_FAMILY = 3000;

class Differential : public ::testing::TestWithParam<FamilyChunk> {};

TEST_P(Differential, MatchesLiteralSearch) {
  Random random = GetParam().random();
  const std::int32_t instances = instances_in(GetParam(), INSTANCES_PER_FAMILY);
  for (std::int32_t i = 0; i < instances; ++i) {
    const Instance instance = GetParam().family->make(random);
    ASSERT_EQ(solver_assignment(instance), oracle::literal_assignment(instance))
        << "instance " << i << ": " << to_text(instance);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, Differential, ::testing::ValuesIn(family_chunks(1, false)),
                         [](const auto& info) { return info.param.name(); });
INSTANTIATE_TEST_SUITE_P(LargeValues, Differential, ::testing::ValuesIn(family_chunks(1, true)),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace binpack::testing
