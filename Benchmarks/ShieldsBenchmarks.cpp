// A shield's change notification delivered into the shields model's observable, beside the floor of the
// same notification posted to one main-queue observer that assigns the object to an observable. Both run
// on the main thread, on the default centre, with one subscriber on the observable.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldsConfigurationModelWorker.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/KOAPI/KOAPINotifications.h"
#include "Platform/KOAPI/Simulator/SimulatedBackEnd.h"
#include "Platform/KOAPI/Simulator/SimulatedShields.h"
#include "ToolKit/NotificationCenterObserving.h"

namespace {

using FileConfiguration = std::shared_ptr<koapi::KOAPIFileShieldConfigurationProtocol>;

const std::string kName(koapi::KOAPIFileShieldConfigChangedNotification);

foundation::UserInfo changeUserInfo(const FileConfiguration& configuration) {
  return foundation::UserInfo{{koapi::KOAPIConfigurationKey, std::shared_ptr<foundation::Object>(configuration)}};
}

// Posts and, should the centre hand the block to the main queue rather than run it inline, pumps until
// the subscriber has seen it.
void deliver(const foundation::UserInfo& userInfo, long& seen) {
  const long before = seen;
  foundation::NotificationCenter::defaultCenter()->post(kName, nullptr, userInfo);
  if (seen == before) dispatch::MainLoop::runUntil([&] { return seen != before; }, 10.0);
}

void ShieldChangeIntoWorkerObservable(benchmark::State& state) {
  auto backEnd = koapi::simulator::SimulatedBackEnd::install();
  backEnd->setCallLogSeverity(std::nullopt);
  auto worker = mosaicore::ShieldsConfigurationModelWorker::create(koapi::KOAPIShieldsConfigReadRequest::fileShield,
                                                                   false);
  long seen = 0;
  auto subscription = worker->fileShieldConfiguration()->addObserver(
      {}, [&seen](const FileConfiguration& value, const FileConfiguration&) { seen += value ? 1 : 0; });
  const auto userInfo = changeUserInfo(std::make_shared<koapi::simulator::SimulatedFileShieldConfiguration>());
  for (auto _ : state) deliver(userInfo, seen);
  benchmark::DoNotOptimize(seen);
  subscription->dispose();
  worker.reset();
  koapi::KOAPIFactory::setSharedInstance(nullptr);
}
BENCHMARK(ShieldChangeIntoWorkerObservable);

void BarePostAndAssign(benchmark::State& state) {
  auto observable = toolkit::Observable<FileConfiguration>::create(nullptr, true);
  toolkit::NotificationCenterObserving observer(
      kName, foundation::OperationQueue::main(), [&observable](const foundation::Notification& notification) {
        auto object = std::any_cast<std::shared_ptr<foundation::Object>>(
            notification.userInfo->at(foundation::AnyHashable(koapi::KOAPIConfigurationKey)));
        toolkit::assign(observable,
                        std::static_pointer_cast<koapi::KOAPIFileShieldConfigurationProtocol>(
                            std::dynamic_pointer_cast<koapi::simulator::SimulatedFileShieldConfiguration>(object)));
      });
  long seen = 0;
  auto subscription = observable->addObserver(
      {}, [&seen](const FileConfiguration& value, const FileConfiguration&) { seen += value ? 1 : 0; });
  const auto userInfo = changeUserInfo(std::make_shared<koapi::simulator::SimulatedFileShieldConfiguration>());
  for (auto _ : state) deliver(userInfo, seen);
  benchmark::DoNotOptimize(seen);
  subscription->dispose();
}
BENCHMARK(BarePostAndAssign);

}  // namespace
