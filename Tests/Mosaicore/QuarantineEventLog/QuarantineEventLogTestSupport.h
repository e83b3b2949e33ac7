#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "Mosaicore/Implementation/KOAPIModelWorkers/EventLog/Detail/EventLogManager.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/KOAPI/KOAPIFactory.h"
#include "Platform/KOAPI/Simulator/SimulatedBackEnd.h"
#include "Platform/KOAPI/Simulator/SimulatedManagers.h"
#include "Tests/Mosaicore/SharedLogger/SharedLoggerTestSupport.h"
#include "Tests/Support/MainLoopPump.h"
#include "ToolKit/Promise.h"

namespace qtest {

// The outcome of one run of a promise and the thread that settled it.
template <class V, class F>
struct Settled {
  toolkit::Result<V, F> result;
  bool onMainThread;
};

// Runs the promise once on the main thread and pumps until it settles.
template <class P>
auto run(const std::shared_ptr<P>& promise) {
  using V = typename P::ValueType;
  using F = typename P::FailureType;
  std::optional<Settled<V, F>> outcome;
  promise->finally([&](toolkit::Result<V, F> result) {
    bool main = dispatch::isMainThread();
    dispatch::DispatchQueue::main()->async([&, result = std::move(result), main]() mutable {
      outcome.emplace(Settled<V, F>{std::move(result), main});
    });
  });
  testsupport::pumpUntil([&] { return outcome.has_value(); });
  if (!outcome) return Settled<V, F>{toolkit::Result<V, F>::failure(foundation::NSError("timed out", -1)), true};
  return std::move(*outcome);
}

// The simulated back end, handed to the quarantine workers and installed as the process's factory for
// the event-log requests (they ask the process's one manager), with the log captured and the event-log
// manager made anew for each test.
class BackEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logs = sharedloggertest::captureSharedLogging();
    koapi::KOAPIFactory::setSharedInstance(backEnd);
    mosaicore::detail::resetEventLogManagerForTesting();
  }
  void TearDown() override {
    backEnd->chest().setActionsPaused(false);
    drain();
    koapi::KOAPIFactory::setSharedInstance(nullptr);
    mosaicore::detail::resetEventLogManagerForTesting();
  }

  // Pumps the main loop until every notification the back end has posted so far was delivered.
  void drain() {
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      backEnd->waitForPostedNotifications();
      done = true;
    });
    testsupport::pumpUntil([&] { return done.load(); });
    waiter.join();
    dispatch::MainLoop::runUntilIdle();
  }

  std::shared_ptr<logging::MemoryAppender> logs;
  std::shared_ptr<koapi::simulator::SimulatedBackEnd> backEnd = koapi::simulator::SimulatedBackEnd::create();
};

// A factory that hands out one event-log manager of the test's making, and nothing else.
class SingleManagerFactory final : public koapi::KOAPIFactory {
 public:
  explicit SingleManagerFactory(std::shared_ptr<koapi::KOAPIEventLogManagerProtocol> eventLog = nullptr,
                                std::shared_ptr<koapi::KOAPIVirusScanManagerProtocol> virusScan = nullptr)
      : eventLog_(std::move(eventLog)), virusScan_(std::move(virusScan)) {}
  std::shared_ptr<koapi::KOAPIConfigManagerProtocol> createConfig() override { return nullptr; }
  std::shared_ptr<koapi::KOAPIRansomwareManagerProtocol> createRansomwareManager() override { return nullptr; }
  std::shared_ptr<koapi::KOAPIVirusScanManagerProtocol> createVSManager() override { return virusScan_; }
  std::shared_ptr<koapi::KOAPIEventLogManagerProtocol> createEventLogManager() override { return eventLog_; }
  std::shared_ptr<koapi::KOAPIUpdateManagerProtocol> createUpdateManager() override { return nullptr; }
  std::shared_ptr<koapi::KOAPIXpcAuthenticatorProtocol> createXpcAuthenticator() override { return nullptr; }

 private:
  std::shared_ptr<koapi::KOAPIEventLogManagerProtocol> eventLog_;
  std::shared_ptr<koapi::KOAPIVirusScanManagerProtocol> virusScan_;
};

// An event-log manager whose every completion answers both a value and an error, at once.
class BothAnswersEventLogManager final : public koapi::KOAPIEventLogManagerProtocol {
 public:
  void loadEventsDataWithQuery(std::shared_ptr<koapi::KOAPIEventLogEventQuerySpecProtocol>,
                               EventsCompletion completion) override {
    class Empty final : public koapi::KOAPIEventLogEventsDataProtocol {
     public:
      std::vector<std::shared_ptr<koapi::KOAPIEventLogEventProtocol>> events() const override { return {}; }
    };
    completion(std::make_shared<Empty>(), error());
  }
  void countEventsDataWithQuery(std::shared_ptr<koapi::KOAPIEventLogEventQuerySpecProtocol>,
                                CountCompletion completion) override {
    completion(foundation::Number(std::int64_t{7}), error());
  }
  void loadActivityDataWithFrame(std::shared_ptr<koapi::KOAPIEventLogActivityFrameSpecProtocol>, koapi::KOAPIRange,
                                 ActivityCompletion completion) override {
    class Empty final : public koapi::KOAPIEventLogActivityDataProtocol {
     public:
      std::vector<std::shared_ptr<koapi::KOAPIActivityCountBytesProtocol>> frames() const override { return {}; }
    };
    completion(std::make_shared<Empty>(), error());
  }
  void reportActivity(std::shared_ptr<koapi::KOAPIEventLogActivityReportProtocol>) override {}

  static foundation::NSError error() { return koapi::makeKOAPIError(koapi::KOAPIErrorCodes::busy); }
};

inline bool isCode1(const foundation::Error& error) {
  foundation::NSError ns = error.nsError();
  return ns.domain == "com.ko.antivirus" && ns.code == 1;
}

inline bool isApiError(const foundation::Error& error, koapi::KOAPIErrorCodes code) {
  foundation::NSError ns = error.nsError();
  return ns.domain == koapi::KOAPIErrorDomain && ns.code == static_cast<std::int64_t>(code);
}

}  // namespace qtest
