// The tool's solver against the literal reference, over thousands of seeded instances per family.
#include <gtest/gtest.h>

#include "frontend/assignment_writer.h"
#include "instance_families.h"
#include "oracle/literal_search.h"
#include "solver/order_by_size.h"
#include "solver/pack_items.h"

namespace binpack {
namespace {

std::string solver_assignment(const oracle::Instance& instance) {
  PackingState state = oracle::state_of(instance);
  EXPECT_TRUE(order_by_size(state));
  EXPECT_TRUE(pack_items(state));
  StringSink sink;
  write_assignment(state, sink);
  return sink.text;
}

class Differential : public ::testing::TestWithParam<testing::Family> {};

TEST_P(Differential, MatchesLiteralSearch) {
  constexpr int INSTANCES = 3000;
  testing::Random random(0x5eed0000u + std::hash<std::string>{}(GetParam().name) % 1000);
  for (int i = 0; i < INSTANCES; ++i) {
    const oracle::Instance instance = GetParam().make(random);
    ASSERT_EQ(solver_assignment(instance), oracle::literal_assignment(instance))
        << "instance " << i << ": " << oracle::to_text(instance);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, Differential, ::testing::ValuesIn(testing::instance_families()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace binpack
