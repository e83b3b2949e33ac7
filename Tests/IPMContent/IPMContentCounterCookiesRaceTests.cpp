#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "IPMContent/Implementation/Content/IPMContentCounterCookiesManager.h"
#include "IPMContentFakes.h"

namespace ipmcontent {
namespace {

// Holds its first caller until `release`; every later call passes at once.
class GateLogger : public IPMLogger {
 public:
  void log(IPMLogLevel, std::string_view, std::string_view, int, IPMLogMessage) override {
    std::unique_lock lock(mutex_);
    if (entered_) return;
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }
  void waitUntilEntered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return entered_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

// One recording is held between reading the cookies and writing its own (its first counter's name is
// refused, and the warning waits) while another records the same counter: neither view is lost.
TEST(IPMContentCounterCookiesRaceTest, ConcurrentRecordingsOfOneCounterKeepBothViews) {
  constexpr double T = 1000000;
  auto clock = std::make_shared<testing::ManualTimeProvider>(T);
  auto cookies = foundation::HTTPCookieStorage::create(std::nullopt, [clock] { return foundation::Date{clock->now}; });
  auto logger = std::make_shared<GateLogger>();
  IPMContentCounterCookiesManager manager(logger, clock, cookies);
  const IPMContentCounter valid{"daily", 86400, std::nullopt, std::nullopt};
  const IPMContentCounter refused{"bad name", 86400, std::nullopt, std::nullopt};

  std::thread held([&] { manager.recordCounterEvent(IPMContentEventTypes::view, {refused, valid}); });
  logger->waitUntilEntered();

  std::mutex mutex;
  std::condition_variable finished;
  bool otherDone = false;
  std::thread other([&] {
    manager.recordCounterEvent(IPMContentEventTypes::view, {valid});
    std::lock_guard lock(mutex);
    otherDone = true;
    finished.notify_all();
  });
  {
    // The other recording either finishes while the first is held, or waits for it: give it the
    // chance to finish, then let the first one go.
    std::unique_lock lock(mutex);
    finished.wait_for(lock, std::chrono::milliseconds(300), [&] { return otherDone; });
  }
  logger->release();
  held.join();
  other.join();

  std::string value;
  for (const auto& cookie : cookies->cookies()) {
    if (cookie.name() == "ViewCounter_view_daily") value = cookie.value();
  }
  EXPECT_EQ(value, "1000000,1000000");
}

}  // namespace
}  // namespace ipmcontent
