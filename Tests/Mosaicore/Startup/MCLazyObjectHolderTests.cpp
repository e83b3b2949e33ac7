#include "Mosaicore/Implementation/Startup/MCLazyObjectHolder.h"

#include <gtest/gtest.h>

#include "Tests/Mosaicore/ApplicationStatus/FakeApplicationStatus.h"

namespace {

struct Model {
  explicit Model(int serial) : serial(serial) {}
  int serial;
};

class MCLazyObjectHolderTest : public ::testing::Test {
 protected:
  void SetUp() override { registry->register_(status, modulekit::ServiceName::ApplicationStatusProviding); }

  std::shared_ptr<mosaicore::MCLazyObjectHolder<Model>> makeHolder() {
    return mosaicore::MCLazyObjectHolder<Model>::create(registry, [this] { return std::make_shared<Model>(++made); });
  }

  std::shared_ptr<applicationstatustest::Registry> registry = std::make_shared<applicationstatustest::Registry>();
  std::shared_ptr<applicationstatustest::FakeApplicationStatus> status =
      std::make_shared<applicationstatustest::FakeApplicationStatus>();
  int made = 0;
};

TEST_F(MCLazyObjectHolderTest, MakesOnFirstUseAndAfterEachReset) {
  auto holder = makeHolder();
  EXPECT_EQ(made, 0) << "nothing is made before the first use";
  auto first = holder->object();
  EXPECT_EQ(holder->object(), first);

  toolkit::assign(status->reset, false);
  EXPECT_EQ(holder->object(), first) << "a false value keeps the object";

  toolkit::assign(status->reset, true);
  auto second = holder->object();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->serial, 2);
  EXPECT_EQ(made, 2);
}

TEST_F(MCLazyObjectHolderTest, AReleasedHolderNoLongerFollowsResets) {
  auto holder = makeHolder();
  std::weak_ptr<mosaicore::MCLazyObjectHolder<Model>> weak = holder;
  holder.reset();
  EXPECT_TRUE(weak.expired()) << "the status subscription holds the holder weakly";
  toolkit::assign(status->reset, true);  // reaches no handler
}

using MCLazyObjectHolderDeathTest = MCLazyObjectHolderTest;

TEST_F(MCLazyObjectHolderDeathTest, MissingStatusServiceStopsTheProcess) {
  auto empty = std::make_shared<applicationstatustest::Registry>();
  EXPECT_DEATH(mosaicore::MCLazyObjectHolder<Model>::create(empty, [] { return std::make_shared<Model>(0); }),
               "Fatal error: MCLazyObjectHolder: the application status service");
}

}  // namespace
