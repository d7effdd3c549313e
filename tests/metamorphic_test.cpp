// Multiplying every capacity and every size by the same k changes no comparison the search makes
// and no sum's order, so the assignment text must stay byte for byte the same, up to the largest
// k that keeps every value within 2^31-1. The tool is compared with itself, so the instances can
// be larger than the literal reference could answer: two of a family's instances side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "instance_families.h"
#include "support/solver_assignment.h"

namespace binpack::testing {
namespace {

constexpr std::int32_t INSTANCES_PER_FAMILY = 400;

Instance side_by_side(const Instance& first, const Instance& second) {
  Instance both = first;
  both.capacity.insert(both.capacity.end(), second.capacity.begin(), second.capacity.end());
  both.size.insert(both.size.end(), second.size.begin(), second.size.end());
  return both;
}

Instance scaled(const Instance& instance, std::int32_t k) {
  Instance out = instance;
  for (auto* list : {&out.capacity, &out.size}) {
    for (std::int32_t& value : *list) value *= k;
  }
  return out;
}

std::int32_t largest_value(const Instance& instance) {
  return std::max(*std::max_element(instance.capacity.begin(), instance.capacity.end()),
                  *std::max_element(instance.size.begin(), instance.size.end()));
}

class Scaling : public ::testing::TestWithParam<FamilyChunk> {};

TEST_P(Scaling, LeavesTheAssignmentUnchanged) {
  Random random = GetParam().random();
  const std::int32_t instances = instances_in(GetParam(), INSTANCES_PER_FAMILY);
  std::int32_t scaled_runs = 0;
  for (std::int32_t i = 0; i < instances; ++i) {
    const Instance first = GetParam().family->make(random);
    const Instance instance = side_by_side(first, GetParam().family->make(random));
    const std::int32_t largest_k = INT_MAX / largest_value(instance);
    if (largest_k < 2) continue;
    const std::string want = solver_assignment(instance);
    ASSERT_NE(want, SOLVER_OUT_OF_MEMORY) << to_text(instance);
    // The smallest k, one anywhere in between, and the largest: values right at the top.
    for (const std::int32_t k : {2, uniform(random, 2, largest_k), largest_k}) {
      ASSERT_EQ(solver_assignment(scaled(instance, k)), want)
          << "instance " << i << " times " << k << ": " << to_text(instance);
      ++scaled_runs;
    }
  }
  EXPECT_GT(scaled_runs, 0) << "no instance of this family leaves room to scale";
}

// Every family whose values leave room to scale: not huge_values, nor the large-value families,
// whose values lie near the top of the range by construction. The others are scaled right up to
// it.
std::vector<FamilyChunk> scalable_chunks() {
  std::vector<FamilyChunk> chunks = family_chunks(2, false);
  std::erase_if(chunks,
                [](const FamilyChunk& chunk) { return chunk.family->name == "huge_values"; });
  return chunks;
}

INSTANTIATE_TEST_SUITE_P(Families, Scaling, ::testing::ValuesIn(scalable_chunks()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace binpack::testing
