#pragma once

// The model of the user's privacy consent as the back end keeps it: one observable of the consent
// configuration, following the back end's change notification, and the write of a new one.

#include <memory>
#include <span>

#include "Mosaicore/Implementation/KOAPIModelWorkers/Detail/RecordMembers.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/ModelWorkerSupport.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/KOAPI/KOAPIConfigManagerProtocol.h"
#include "Platform/KOAPI/KOAPIObjectRuntime.h"
#include "Platform/KOAPI/KOAPIPrivacyConsent.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// The consent model. Its observable may be read and subscribed to from any thread; after construction it
// changes on the main thread only. Construction blocks the calling thread for the back-end read; the
// change notification is taken on the posting thread and handled on the main queue. Writes run one at a
// time, in the order their promises run, on this instance's serial queue "gdpr" (user-initiated), so
// that the user's last choice is the one the back end keeps; they settle on the main queue. Made with
// `create`; the notification observer holds it weakly, the main-queue blocks it submits strongly.
class GDPRModelWorker final : public std::enable_shared_from_this<GDPRModelWorker> {
 public:
  class GDPRConfig;
  using ConfigurationObservable =
      std::shared_ptr<toolkit::RxObservable<std::shared_ptr<koapi::KOAPIGDPRConfigurationProtocol>>>;

  // A worker with its own configuration manager from `factory` (the process stops without one). Unless
  // one-shot, it observes "KOAPIGDPRConfigChangedNotification" and reads the consent before returning;
  // a one-shot worker keeps none and serves only for writes.
  static std::shared_ptr<GDPRModelWorker> create(
      ModelWorkerStart start,
      const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance());
  static std::shared_ptr<GDPRModelWorker> create(
      bool oneShot, const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance()) {
    return create(modelWorkerStart(oneShot), factory);
  }
  ~GDPRModelWorker();
  GDPRModelWorker(const GDPRModelWorker&) = delete;
  GDPRModelWorker& operator=(const GDPRModelWorker&) = delete;

  const ConfigurationObservable& gdprConfiguration() const { return gdprConfiguration_.observable(); }

  // The change notification's handler, on the posting thread: a consent configuration it carries is
  // taken over on the main queue; anything else is skipped without a word.
  void gdprConfigurationDidChange(const foundation::Notification& notification);

  // Hands `configuration` as it is to the back end on `syncQueue` when the promise runs (once per run).
  // Settles on the main queue with success, the back end's error, or success for code 9 (a cancelled
  // authorisation always counts as success here). The observable changes only with the back end's
  // notification. The promise holds the queue and the manager, not the worker. Callable from any thread.
  WritePromise setGDPRConfiguration(std::shared_ptr<koapi::KOAPIGDPRConfigurationProtocol> configuration);

 private:
  explicit GDPRModelWorker(const std::shared_ptr<koapi::KOAPIFactory>& factory);

  ModelGenerations generations_;
  GenerationalObservable<std::shared_ptr<koapi::KOAPIGDPRConfigurationProtocol>> gdprConfiguration_{generations_,
                                                                                                    nullptr};
  const std::shared_ptr<koapi::KOAPIConfigManagerProtocol> configManager_;
  const std::shared_ptr<dispatch::DispatchQueue> syncQueue_;
  ModelLifecycle lifecycle_;  // last: its observers end first
};

// The consent flags to write: each starts unset, and an unset flag is not part of the write. Each has a
// getter and a setter and is visible to the back end by name ("analyticsEnabled",
// "setAnalyticsEnabled:"). Not synchronised: one thread at a time; the back end reads it when the write
// runs, so do not change it while a write is under way.
class GDPRModelWorker::GDPRConfig final : public koapi::KOAPIGDPRConfigurationProtocol,
                                          public koapi::RuntimeVisible<GDPRModelWorker::GDPRConfig> {
 public:
  GDPRConfig() = default;
  static std::span<const koapi::RuntimeProperty<GDPRConfig>> runtimeProperties();

  KOAPI_GDPR_MEMBERS(MOSAICORE_WRITE_RECORD_MEMBER)
};

}  // namespace mosaicore
