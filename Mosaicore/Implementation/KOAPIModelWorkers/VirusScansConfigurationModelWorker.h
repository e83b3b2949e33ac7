#pragma once

// The model of the back end's virus-scan settings: one observable of the configuration, following the
// back end's change notification, and the writes of a configuration and of scan exceptions, each for a
// scope of the back end's.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/KOAPIModelWorkers/Detail/RecordMembers.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/ModelWorkerSupport.h"
#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/KOAPI/KOAPIConfigManagerProtocol.h"
#include "Platform/KOAPI/KOAPIObjectRuntime.h"
#include "Platform/KOAPI/KOAPIVirusScansConfiguration.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// The virus-scan settings model. Its observable may be read and subscribed to from any thread; after
// construction it changes on the main thread only (the change notification is taken on the posting thread
// and handled on the main queue). Construction and `getConfiguration` block the calling thread for the back-end read; writes run
// one at a time on this instance's serial queue "config" and settle on the main queue. Made with
// `create`; the notification observer holds it weakly, the main-queue blocks it submits strongly.
class VirusScansConfigurationModelWorker final
    : public std::enable_shared_from_this<VirusScansConfigurationModelWorker> {
 public:
  class Config;
  using Scope = koapi::KOAPIVirusScansConfigurationScope;
  using ConfigurationObservable =
      std::shared_ptr<toolkit::RxObservable<std::shared_ptr<koapi::KOAPIVirusScansConfigurationProtocol>>>;

  // A worker with its own configuration manager from `factory` (the process stops without one). Unless
  // one-shot, it observes "KOAPIVirusScansConfigChangedNotification" and reads the configuration before
  // returning; a one-shot worker keeps none and serves only for the synchronous read and the writes.
  static std::shared_ptr<VirusScansConfigurationModelWorker> create(
      ModelWorkerStart start,
      const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance());
  static std::shared_ptr<VirusScansConfigurationModelWorker> create(
      bool oneShot, const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance()) {
    return create(modelWorkerStart(oneShot), factory);
  }
  ~VirusScansConfigurationModelWorker();
  VirusScansConfigurationModelWorker(const VirusScansConfigurationModelWorker&) = delete;
  VirusScansConfigurationModelWorker& operator=(const VirusScansConfigurationModelWorker&) = delete;

  const ConfigurationObservable& configuration() const { return configuration_.observable(); }

  // The configuration, read on the calling thread. Throws the back end's error unchanged, and
  // `operationFailed` of `KOErrorDomain` for an empty answer.
  std::shared_ptr<koapi::KOAPIVirusScansConfigurationProtocol> getConfiguration();

  // The writes: each makes its back-end call with the scope on `syncQueue` once per run and settles on
  // the main queue with success, the back end's error, or success for code 9 when `ignoreAuthCanceled`.
  // The observable changes only with the back end's notification. The promises hold the queue and the
  // manager, not the worker. Callable from any thread. (The configuration write takes the scope last,
  // the exception writes second.)
  WritePromise setConfiguration(std::shared_ptr<koapi::KOAPIVirusScansConfigurationProtocol> configuration,
                                bool ignoreAuthCanceled, Scope scope);
  WritePromise add(std::vector<std::string> exceptions, Scope scope, bool ignoreAuthCanceled);
  WritePromise remove(std::vector<std::string> exceptions, Scope scope, bool ignoreAuthCanceled);

  const std::shared_ptr<ExceptionSafeLogger>& logger() const { return lifecycle_.logger(); }
  const std::shared_ptr<dispatch::DispatchQueue>& syncQueue() const { return syncQueue_; }

 private:
  explicit VirusScansConfigurationModelWorker(const std::shared_ptr<koapi::KOAPIFactory>& factory);
  // The change notification's handler, on the posting thread.
  void configurationDidChange(const foundation::Notification& notification);

  ModelGenerations generations_;
  GenerationalObservable<std::shared_ptr<koapi::KOAPIVirusScansConfigurationProtocol>> configuration_{generations_,
                                                                                                      nullptr};
  const std::shared_ptr<koapi::KOAPIConfigManagerProtocol> configManager_;
  const std::shared_ptr<dispatch::DispatchQueue> syncQueue_;
  ModelLifecycle lifecycle_;  // last: its observers end first
};

// The virus-scan settings to write: each member starts unset, and an unset member is not part of the write
// (an empty exception list differs from none). Each has a getter and a setter and is visible to the back
// end by name ("scanPups", "setScanPups:"). Not synchronised: one thread at a time; the back end reads
// it when the write runs, so do not change it while a write is under way.
class VirusScansConfigurationModelWorker::Config final
    : public koapi::KOAPIVirusScansConfigurationProtocol,
      public koapi::RuntimeVisible<VirusScansConfigurationModelWorker::Config> {
 public:
  Config() = default;
  static std::span<const koapi::RuntimeProperty<Config>> runtimeProperties();

  KOAPI_VIRUS_SCANS_MEMBERS(MOSAICORE_WRITE_RECORD_MEMBER)
};

}  // namespace mosaicore
