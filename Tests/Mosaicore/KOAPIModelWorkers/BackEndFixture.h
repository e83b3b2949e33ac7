#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldConfigurationRecords.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Number.h"
#include "Platform/KOAPI/KOAPIFactory.h"
#include "Platform/KOAPI/Simulator/SimulatedBackEnd.h"
#include "Platform/KOAPI/Simulator/SimulatedShields.h"
#include "Tests/Mosaicore/SharedLogger/SharedLoggerTestSupport.h"
#include "Tests/Support/MainLoopPump.h"
#include "ToolKit/Promise.h"

namespace workertest {

using Worker = mosaicore::ShieldsConfigurationModelWorker;
using Outcome = toolkit::Result<foundation::Unit, foundation::NSError>;

// A configuration manager in front of the simulated one that records the configurations written to it
// and can run a hook right after a read has taken its answer.
class RecordingConfigManager final : public koapi::KOAPIConfigManagerProtocol {
 public:
  explicit RecordingConfigManager(std::shared_ptr<koapi::KOAPIConfigManagerProtocol> inner)
      : inner_(std::move(inner)) {}

  std::shared_ptr<koapi::KOAPIShieldsConfigProtocol> getShieldsConfigFor(
      koapi::KOAPIShieldsConfigReadRequest request) override {
    auto reply = inner_->getShieldsConfigFor(request);
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      hook = std::exchange(afterRead_, nullptr);
    }
    if (hook) hook();
    return reply;
  }
  void setWithShieldsConfig(const std::shared_ptr<koapi::KOAPIShieldsConfigProtocol>& config) override {
    {
      std::lock_guard lock(mutex_);
      written_.push_back(config);
    }
    inner_->setWithShieldsConfig(config);
  }
  void addWithSmartVPNCustomDomain(
      const std::shared_ptr<koapi::KOAPISmartVPNCustomDomainProtocol>& domain,
      const std::shared_ptr<koapi::KOAPISmartVPNCustomDomainProtocol>& replacing) override {
    inner_->addWithSmartVPNCustomDomain(domain, replacing);
  }
  void removeWithSmartVPNCustomDomain(
      const std::shared_ptr<koapi::KOAPISmartVPNCustomDomainProtocol>& domain) override {
    inner_->removeWithSmartVPNCustomDomain(domain);
  }
  std::shared_ptr<koapi::KOAPIRansomwareShieldConfigurationProtocol> getRansomwareShieldConfiguration() override {
    return inner_->getRansomwareShieldConfiguration();
  }
  void setWithRansomwareShieldConfig(
      const std::shared_ptr<koapi::KOAPIRansomwareShieldConfigurationProtocol>& config) override {
    inner_->setWithRansomwareShieldConfig(config);
  }
  std::shared_ptr<koapi::KOAPIGDPRConfigurationProtocol> getGDPRConfiguration() override {
    return inner_->getGDPRConfiguration();
  }
  void setWithGdprConfig(const std::shared_ptr<koapi::KOAPIGDPRConfigurationProtocol>& config) override {
    inner_->setWithGdprConfig(config);
  }
  std::shared_ptr<koapi::KOAPIVirusScansConfigurationProtocol> getVirusScansConfig() override {
    return inner_->getVirusScansConfig();
  }
  void setWithVirusScansConfig(const std::shared_ptr<koapi::KOAPIVirusScansConfigurationProtocol>& config,
                               koapi::KOAPIVirusScansConfigurationScope scope) override {
    inner_->setWithVirusScansConfig(config, scope);
  }
  void addWithVirusScanExceptions(const std::vector<std::string>& exceptions,
                                  koapi::KOAPIVirusScansConfigurationScope scope) override {
    inner_->addWithVirusScanExceptions(exceptions, scope);
  }
  void removeWithVirusScanExceptions(const std::vector<std::string>& exceptions,
                                     koapi::KOAPIVirusScansConfigurationScope scope) override {
    inner_->removeWithVirusScanExceptions(exceptions, scope);
  }

  // Runs once, on the reading thread, after the next read has its answer and before it returns.
  void setAfterRead(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    afterRead_ = std::move(hook);
  }
  std::vector<std::shared_ptr<koapi::KOAPIShieldsConfigProtocol>> written() const {
    std::lock_guard lock(mutex_);
    return written_;
  }

 private:
  std::shared_ptr<koapi::KOAPIConfigManagerProtocol> inner_;
  mutable std::mutex mutex_;
  std::function<void()> afterRead_;
  std::vector<std::shared_ptr<koapi::KOAPIShieldsConfigProtocol>> written_;
};

// A factory that hands out the simulator's managers, its configuration managers wrapped for recording.
class RecordingFactory final : public koapi::KOAPIFactory {
 public:
  explicit RecordingFactory(std::shared_ptr<koapi::simulator::SimulatedBackEnd> backEnd)
      : backEnd_(std::move(backEnd)) {}
  std::shared_ptr<koapi::KOAPIConfigManagerProtocol> createConfig() override {
    auto inner = backEnd_->createConfig();
    if (!inner) return nullptr;
    auto manager = std::make_shared<RecordingConfigManager>(std::move(inner));
    if (afterFirstRead) manager->setAfterRead(std::exchange(afterFirstRead, nullptr));
    last = manager;
    return manager;
  }
  std::shared_ptr<koapi::KOAPIRansomwareManagerProtocol> createRansomwareManager() override {
    return backEnd_->createRansomwareManager();
  }
  std::shared_ptr<koapi::KOAPIVirusScanManagerProtocol> createVSManager() override {
    return backEnd_->createVSManager();
  }
  std::shared_ptr<koapi::KOAPIEventLogManagerProtocol> createEventLogManager() override {
    return backEnd_->createEventLogManager();
  }
  std::shared_ptr<koapi::KOAPIUpdateManagerProtocol> createUpdateManager() override {
    return backEnd_->createUpdateManager();
  }
  std::shared_ptr<koapi::KOAPIXpcAuthenticatorProtocol> createXpcAuthenticator() override {
    return backEnd_->createXpcAuthenticator();
  }

  // The configuration manager made last (the one a worker just built holds).
  std::shared_ptr<RecordingConfigManager> last;
  // Given to the next manager made, to run after its first read (main thread only).
  std::function<void()> afterFirstRead;

 private:
  std::shared_ptr<koapi::simulator::SimulatedBackEnd> backEnd_;
};

// The simulated back end behind a recording factory, which the tests hand to the workers they build,
// with the log captured; every test ends with the back end's notifications delivered.
class BackEndTest : public ::testing::Test {
 protected:
  void SetUp() override { logs = sharedloggertest::captureSharedLogging(); }
  void TearDown() override { drain(); }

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

  // Writes `config` straight to the back end, as another client would.
  void writeDirectly(std::shared_ptr<koapi::KOAPIShieldsConfigProtocol> config) {
    backEnd->createConfig()->setWithShieldsConfig(config);
  }

  // Runs a write and pumps until it settles.
  Outcome run(const mosaicore::WritePromise& promise) {
    std::optional<Outcome> outcome;
    promise->finally([&](Outcome result) {
      EXPECT_TRUE(dispatch::isMainThread());
      outcome.emplace(std::move(result));
    });
    testsupport::pumpUntil([&] { return outcome.has_value(); });
    return outcome ? std::move(*outcome) : Outcome::failure(foundation::NSError("timed out", -1));
  }

  std::shared_ptr<logging::MemoryAppender> logs;
  std::shared_ptr<koapi::simulator::SimulatedBackEnd> backEnd = koapi::simulator::SimulatedBackEnd::create();
  std::shared_ptr<RecordingFactory> factory = std::make_shared<RecordingFactory>(backEnd);
};

// A file-shield change that switches the shield to `enabled`.
inline std::shared_ptr<Worker::Config> fileShieldChange(bool enabled) {
  auto file = std::make_shared<Worker::FileShieldConfig>();
  file->setEnabled(foundation::Number(enabled));
  auto config = std::make_shared<Worker::Config>();
  config->setFileShieldConfig(file);
  return config;
}

template <class P>
bool isEnabled(const std::shared_ptr<P>& configuration) {
  return configuration && configuration->enabled() && configuration->enabled()->boolValue();
}

}  // namespace workertest
