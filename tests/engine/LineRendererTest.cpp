/*
 * Takes one LineRenderer through growing, writing, out-of-range access and shrinking of its point
 * list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/LineRenderer.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

using LineRendererTest = testing_support::EngineFixture;

TEST_F(LineRendererTest, LineRendererKeepsItsPointsInRange) {
  auto& line = scene().create("l").addComponent<LineRenderer>();
  line.setPositionCount(2);
  line.setPosition(0, {1, 2, 3});
  line.setPosition(1, {4, 5, 6});
  // With a count of 2, indices 2 and -1 must be dropped; a remembered write would show as 7s once
  // the count grows.
  line.setPosition(2, {7, 7, 7});
  line.setPosition(-1, {7, 7, 7});
  EXPECT_EQ(line.getPosition(1), (Vector3{4, 5, 6}));
  EXPECT_EQ(line.getPosition(5), Vector3::zero());
  line.setPositionCount(3);
  EXPECT_EQ(line.positions(), (std::vector<Vector3>{{1, 2, 3}, {4, 5, 6}, {0, 0, 0}}));
  line.setPositionCount(-4);
  EXPECT_EQ(line.positionCount(), 0);
}

}  // namespace
