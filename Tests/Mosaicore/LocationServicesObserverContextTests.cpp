#include "Mosaicore/Implementation/Extensions/LocationServicesObserverContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(LocationServicesObserverContextTest, CopiesShareTheWatcherAndTheirSubscriptions) {
  class Watcher : public mosaicore::LocationServicesObserverProtocol {
   public:
    std::shared_ptr<toolkit::RxObservable<bool>> locationServicesEnabled() const override { return nullptr; }
    std::shared_ptr<toolkit::RxObservable<bool>> authorized() const override { return nullptr; }
    void requestAuthorization() override {}
  };
  auto watcher = std::make_shared<Watcher>();
  mosaicore::LocationServicesObserverContext context(watcher);
  auto copy = context;
  EXPECT_EQ(copy.watcher, watcher);
  ASSERT_NE(context.dispoables, nullptr);
  EXPECT_EQ(copy.dispoables, context.dispoables);
  EXPECT_NE(mosaicore::LocationServicesObserverContext(watcher).dispoables, context.dispoables);
}

}  // namespace
