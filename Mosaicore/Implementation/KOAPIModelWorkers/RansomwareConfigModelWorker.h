#pragma once

// The model of the ransomware shield: its configuration and rules as observables, which of the file
// categories are fully protected, the extensions the user protected by hand, and the writes of the
// configuration, protected folders, extensions (one by one or by category) and trusted applications.

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "Mosaicore/Implementation/KOAPIModelWorkers/ModelWorkerSupport.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldConfigurationRecords.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/KOAPI/KOAPIConfigManagerProtocol.h"
#include "Platform/KOAPI/KOAPIRansomwareManagerProtocol.h"
#include "Platform/KOAPI/KOAPIRansomwareProtection.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// Which extension categories the protected extensions cover in full, and which protected extensions
// belong to no fully covered category. It holds its own ransomware manager (the process stops without
// one). Usable from any thread: its state sits behind a lock; `updateProtectedExtensions` and the
// derivation ask the back end synchronously on the calling thread.
class RansomwareExtensionsModel {
 public:
  using Category = koapi::KOAPIRansomwareExtensionCategories;

  // What the model derives from one list of protected extensions.
  struct State {
    // Per category, by raw value.
    std::array<bool, 8> protectedCategories{};
    // The protected extensions of no fully protected category, in the list's order, duplicates kept.
    std::vector<std::string> userExtensions;
    friend bool operator==(const State&, const State&) = default;
  };

  // The manager comes from `factory`, by default the process's shared one.
  explicit RansomwareExtensionsModel(
      const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance());
  RansomwareExtensionsModel(const RansomwareExtensionsModel&) = delete;
  RansomwareExtensionsModel& operator=(const RansomwareExtensionsModel&) = delete;

  bool archivesProtected() const { return isProtected(Category::archives); }
  bool audioProtected() const { return isProtected(Category::audio); }
  bool databaseProtected() const { return isProtected(Category::database); }
  bool discProtected() const { return isProtected(Category::disc); }
  bool documentsProtected() const { return isProtected(Category::documents); }
  bool photosProtected() const { return isProtected(Category::photos); }
  bool videosProtected() const { return isProtected(Category::videos); }
  bool systemProtected() const { return isProtected(Category::system); }
  bool isProtected(Category category) const;
  std::vector<std::string> userExtensions() const;
  State state() const;

  // Recomputes the flags and the user extensions from `protectedExtensions`.
  void updateProtectedExtensions(const std::vector<std::string>& protectedExtensions);
  // Whether every extension the back end lists for `category` is in `protectedExtensions` (strings
  // compared whole and case-sensitively); a category without extensions counts as protected.
  bool isCategoryProtected(Category category, const std::vector<std::string>& protectedExtensions) const;

  // For the worker: the derivation of `updateProtectedExtensions` without storing it (one back-end call
  // per category), and the store alone, which calls nothing.
  State stateFor(const std::vector<std::string>& protectedExtensions) const;
  void store(State state);

 private:
  mutable std::mutex mutex_;
  State state_;
  const std::shared_ptr<koapi::KOAPIRansomwareManagerProtocol> manager_;
};

// The ransomware shield's model. Its observables may be read and subscribed to from any thread; after
// construction they, and the extension model, change on the main thread only. Construction,
// `getConfiguration` and `extensions` block the calling thread for the back-end calls; the change
// notification is taken on the posting thread and handled on the main queue; writes run one at a time on
// this instance's serial queue "ransomware" (user-initiated) and settle on the main queue. Made with
// `create`; the notification observer holds it weakly, the main-queue blocks it submits strongly.
class RansomwareConfigModelWorker final : public std::enable_shared_from_this<RansomwareConfigModelWorker> {
 public:
  using ConfigurationObservable =
      std::shared_ptr<toolkit::RxObservable<std::shared_ptr<koapi::KOAPIRansomwareShieldConfigurationProtocol>>>;
  using RulesObservable =
      std::shared_ptr<toolkit::RxObservable<std::shared_ptr<koapi::KOAPIRansomwareShieldRulesProtocol>>>;
  using Category = koapi::KOAPIRansomwareExtensionCategories;

  // A worker with its own ransomware and configuration managers from `factory` (the process stops
  // without them). Unless one-shot, it observes "KOAPIRansomwareShieldConfigChangedNotification" and
  // reads the rules and the configuration before returning; a one-shot worker keeps none and the
  // extension model's initial values and serves only for the synchronous reads and the writes. A read
  // that fails leaves its observable empty and logs the failure with its cause.
  static std::shared_ptr<RansomwareConfigModelWorker> create(
      ModelWorkerStart start,
      const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance());
  static std::shared_ptr<RansomwareConfigModelWorker> create(
      bool oneShot, const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance()) {
    return create(modelWorkerStart(oneShot), factory);
  }
  ~RansomwareConfigModelWorker();
  RansomwareConfigModelWorker(const RansomwareConfigModelWorker&) = delete;
  RansomwareConfigModelWorker& operator=(const RansomwareConfigModelWorker&) = delete;

  const std::shared_ptr<RansomwareExtensionsModel>& rsExtensions() const { return rsExtensions_; }
  const ConfigurationObservable& rsConfiguration() const { return rsConfiguration_.observable(); }
  const RulesObservable& rsRules() const { return rsRules_.observable(); }

  // The shield's configuration, read on the calling thread. Throws the back end's error unchanged, and
  // `operationFailed` of `KOErrorDomain` for an empty answer.
  std::shared_ptr<koapi::KOAPIRansomwareShieldConfigurationProtocol> getConfiguration();
  // The back end's extensions of the category, read on the calling thread.
  std::vector<std::string> extensions(Category inCategory);

  // The change notification's handler, on the posting thread: the configuration and the rules it
  // carries are taken over on the main queue, the configuration first. Values of another kind are
  // skipped without a word.
  void rsShieldConfigurationDidChange(const foundation::Notification& notification);

  // The writes. Each promise makes its back-end call on `syncQueue` once per run and settles on the main
  // queue with success, the back end's error, or success for code 9 when `ignoreAuthCanceled`. A write
  // changes no observable: the back end's notification does. The promises hold the managers, not the
  // worker. Callable from any thread.
  WritePromise set(std::shared_ptr<ShieldsConfigurationModelWorker::RansomwareConfiguration> config,
                   bool ignoreAuthCanceled);
  WritePromise protectDirectories(std::vector<std::string> directories, bool ignoreAuthCanceled);
  WritePromise unprotectDirectories(std::vector<std::string> directories, bool ignoreAuthCanceled);
  WritePromise protectExtensions(std::vector<std::string> extensions, bool ignoreAuthCanceled);
  WritePromise unprotectExtensions(std::vector<std::string> extensions, bool ignoreAuthCanceled);
  // The category's extensions are asked for on `syncQueue` right before they are added or removed; an
  // empty list is still handed on.
  WritePromise protect(Category category, bool ignoreAuthCanceled);
  WritePromise unprotect(Category category, bool ignoreAuthCanceled);
  WritePromise trust(std::vector<std::string> applications, bool ignoreAuthCanceled);
  WritePromise untrust(std::vector<std::string> applications, bool ignoreAuthCanceled);

 private:
  explicit RansomwareConfigModelWorker(const std::shared_ptr<koapi::KOAPIFactory>& factory);

  // The first read of the rules, then of the configuration; a failure of either publishes none and logs
  // its line with the cause. Never throws.
  void initialize();
  // Takes over the rules taken at `generation`, the extension model matching them.
  void takeRules(std::shared_ptr<koapi::KOAPIRansomwareShieldRulesProtocol> rules, std::uint64_t generation);
  WritePromise write(bool ignoreAuthCanceled, std::function<void(koapi::KOAPIRansomwareManagerProtocol&)> call);

  ModelGenerations generations_;
  const std::shared_ptr<RansomwareExtensionsModel> rsExtensions_;
  GenerationalObservable<std::shared_ptr<koapi::KOAPIRansomwareShieldConfigurationProtocol>> rsConfiguration_{
      generations_, nullptr};
  GenerationalObservable<std::shared_ptr<koapi::KOAPIRansomwareShieldRulesProtocol>> rsRules_{generations_, nullptr};
  const std::shared_ptr<koapi::KOAPIRansomwareManagerProtocol> manager_;
  const std::shared_ptr<koapi::KOAPIConfigManagerProtocol> configManager_;
  const std::shared_ptr<dispatch::DispatchQueue> syncQueue_;
  ModelLifecycle lifecycle_;  // last: its observers end first
};

}  // namespace mosaicore
