/*
 * Keeps a live picture of the ransomware shield and sends changes to the back end. Rules and
 * configuration arrive either from the first reads or from the change notification, and new rules
 * take the same path both times: the extension state is derived from their protected list first,
 * then stored together with them. Writes travel the other way, through promises on one queue, and
 * leave the held state alone, so a change shows up here only when the back end announces it.
 */
#include "Mosaicore/Implementation/KOAPIModelWorkers/RansomwareConfigModelWorker.h"

#include <utility>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/KOAPI/KOAPINotifications.h"

namespace mosaicore {

namespace {

constexpr const char* kQueueLabel = "ransomware";

// Raw values serve directly as positions in `protectedCategories`, whose operator[] checks
// nothing. Each category's raw value must therefore lie in 0 to 7, and a category beyond that
// needs a larger array in `State`.
std::size_t indexOf(koapi::KOAPIRansomwareExtensionCategories category) {
  return static_cast<std::size_t>(foundation::rawValue(category));
}

// Full protection of one category's extensions `extensions` by the set `protectedSet`.
bool coversCategory(const std::vector<std::string>& extensions, const std::unordered_set<std::string>& protectedSet) {
  // Must come before the check of `protectedSet`: a category with no extensions counts as covered
  // even when nothing at all is protected.
  if (extensions.empty()) return true;
  if (protectedSet.empty()) return false;
  for (const auto& extension : extensions) {
    if (!protectedSet.contains(extension)) return false;
  }
  return true;
}

}  // namespace

// ----- RansomwareExtensionsModel

RansomwareExtensionsModel::RansomwareExtensionsModel(const std::shared_ptr<koapi::KOAPIFactory>& factory)
    : manager_(createManager(factory, &koapi::KOAPIFactory::createRansomwareManager, "ransomware manager")) {}

bool RansomwareExtensionsModel::isProtected(Category category) const {
  std::lock_guard lock(mutex_);
  return state_.protectedCategories[indexOf(category)];
}

std::vector<std::string> RansomwareExtensionsModel::userExtensions() const {
  std::lock_guard lock(mutex_);
  return state_.userExtensions;
}

// Copies flags and user extensions under one lock, so both stem from the same rules. Separate
// calls of `isProtected` and `userExtensions` may fall on either side of a `store`.
RansomwareExtensionsModel::State RansomwareExtensionsModel::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// The derivation runs before the lock is taken, so readers never wait for the back end. When two
// threads call this at once, the state stored last stays.
void RansomwareExtensionsModel::updateProtectedExtensions(const std::vector<std::string>& protectedExtensions) {
  store(stateFor(protectedExtensions));
}

// Works only from its argument and a fresh back-end answer; the stored state is neither read nor
// changed, hence no lock.
bool RansomwareExtensionsModel::isCategoryProtected(Category category,
                                                    const std::vector<std::string>& protectedExtensions) const {
  const std::unordered_set<std::string> protectedSet(protectedExtensions.begin(), protectedExtensions.end());
  return coversCategory(manager_->getExtensionsForCategory(category), protectedSet);
}

// For example, with "zip", "rar" and "foo" protected, a category listing "zip" and "rar" gets true
// and only "foo" is a user extension. With just "zip" protected, the category gets false and "zip"
// itself becomes a user extension.
RansomwareExtensionsModel::State RansomwareExtensionsModel::stateFor(
    const std::vector<std::string>& protectedExtensions) const {
  // Each category's list is asked for once and serves both for its flag and for what it covers, so the
  // two cannot disagree when the back end's lists change meanwhile.
  const std::unordered_set<std::string> protectedSet(protectedExtensions.begin(), protectedExtensions.end());
  State result;
  std::unordered_set<std::string> covered;
  for (Category category : foundation::allCases<Category>()) {
    std::vector<std::string> extensions = manager_->getExtensionsForCategory(category);
    const bool full = coversCategory(extensions, protectedSet);
    result.protectedCategories[indexOf(category)] = full;
    if (full) covered.insert(extensions.begin(), extensions.end());
  }
  // Needs the complete `covered` set, hence a second pass: an extension listed by several
  // categories is left out as soon as one of them is full, even if that one comes last.
  for (const auto& extension : protectedExtensions) {
    if (!covered.contains(extension)) result.userExtensions.push_back(extension);
  }
  return result;
}

void RansomwareExtensionsModel::store(State state) {
  std::lock_guard lock(mutex_);
  state_ = std::move(state);
}

// ----- RansomwareConfigModelWorker

std::shared_ptr<RansomwareConfigModelWorker> RansomwareConfigModelWorker::create(
    ModelWorkerStart start, const std::shared_ptr<koapi::KOAPIFactory>& factory) {
  // The constructor is private, which rules out std::make_shared. The worker must already be
  // shared here because `observe` is given the pointer.
  auto worker = std::shared_ptr<RansomwareConfigModelWorker>(new RansomwareConfigModelWorker(factory));
  if (start == ModelWorkerStart::oneShot) return worker;
  // Observing begins before the first reads, so a change posted while they run is not missed.
  worker->lifecycle_.observe(std::string(koapi::KOAPIRansomwareShieldConfigChangedNotification), worker,
                             &RansomwareConfigModelWorker::rsShieldConfigurationDidChange);
  worker->initialize();
  return worker;
}

// Members are built in the header's order, not this list's: `generations_` has to stay declared
// ahead of the observables and `lifecycle_`, which are constructed from it.
RansomwareConfigModelWorker::RansomwareConfigModelWorker(const std::shared_ptr<koapi::KOAPIFactory>& factory)
    : rsExtensions_(std::make_shared<RansomwareExtensionsModel>(factory)),
      manager_(createManager(factory, &koapi::KOAPIFactory::createRansomwareManager, "ransomware manager")),
      configManager_(createManager(factory, &koapi::KOAPIFactory::createConfig, "configuration manager")),
      syncQueue_(dispatch::DispatchQueue::create(kQueueLabel, dispatch::QoS::userInitiated)),
      lifecycle_(generations_, SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore)) {}

RansomwareConfigModelWorker::~RansomwareConfigModelWorker() = default;

void RansomwareConfigModelWorker::initialize() {
  // Rules need this longer form because they go through `takeRules` instead of a plain assignment.
  // The failure branch clears only `rsRules_`; the extension model is left as it was.
  lifecycle_.read(
      "Ransomware rules load failed", [this] { return requireReply(manager_->getRules()); },
      [this](std::shared_ptr<koapi::KOAPIRansomwareShieldRulesProtocol> rules, std::uint64_t generation) {
        takeRules(std::move(rules), generation);
      },
      [this](std::uint64_t generation) { rsRules_.assign(nullptr, generation); });
  lifecycle_.read(rsConfiguration_, "Ransomware config load failed", [this] { return getConfiguration(); });
}

void RansomwareConfigModelWorker::takeRules(std::shared_ptr<koapi::KOAPIRansomwareShieldRulesProtocol> rules,
                                            std::uint64_t generation) {
  // Derived while `rules` is still held, since the next line moves it away. This asks the back end
  // once per category and blocks the calling thread, which is the main thread for a notification.
  RansomwareExtensionsModel::State state = rsExtensions_->stateFor(rules->protectedFileExtensions());
  // The store is handed to `assign` so that rules and extension state change together. The lambda
  // captures `state` by reference and so must run before this method returns.
  rsRules_.assign(std::move(rules), generation, [&] { rsExtensions_->store(std::move(state)); });
}

// Either object may be missing, and each one present is submitted as its own block.
void RansomwareConfigModelWorker::rsShieldConfigurationDidChange(const foundation::Notification& notification) {
  if (!notification.userInfo) return;
  auto configuration = userInfoObjectAs<koapi::KOAPIRansomwareShieldConfigurationProtocol>(
      notification, koapi::KOAPIConfigurationKey);
  auto rules = userInfoObjectAs<koapi::KOAPIRansomwareShieldRulesProtocol>(notification, koapi::KOAPIExceptionsKey);
  if (configuration) {
    // shared_from_this keeps the worker alive until the block has run, which the captured raw
    // `this` relies on. `mutable` lets the block move its captured pointer out, so it is good for
    // one run only.
    lifecycle_.takeOnMain(shared_from_this(), [this, configuration](std::uint64_t generation) mutable {
      rsConfiguration_.assign(std::move(configuration), generation);
      lifecycle_.logger()->info("Ransomware configuration changed.");
    });
  }
  if (rules) {
    lifecycle_.takeOnMain(shared_from_this(), [this, rules](std::uint64_t generation) mutable {
      takeRules(std::move(rules), generation);
      lifecycle_.logger()->info("Rules configuration changed.");
    });
  }
}

std::shared_ptr<koapi::KOAPIRansomwareShieldConfigurationProtocol> RansomwareConfigModelWorker::getConfiguration() {
  return requireReply(configManager_->getRansomwareShieldConfiguration());
}

std::vector<std::string> RansomwareConfigModelWorker::extensions(Category inCategory) {
  return manager_->getExtensionsForCategory(inCategory);
}

// Uses the configuration manager and so cannot go through `write`, but shares its queue:
// configuration and list changes of this worker never overlap.
WritePromise RansomwareConfigModelWorker::set(
    std::shared_ptr<ShieldsConfigurationModelWorker::RansomwareConfiguration> config, bool ignoreAuthCanceled) {
  return makeWritePromise(
      syncQueue_, authCanceledHandling(ignoreAuthCanceled),
      [manager = configManager_, config = std::move(config)] { manager->setWithRansomwareShieldConfig(config); });
}

// `call` is kept in the promise and invoked on every run, so it must leave its captures intact.
WritePromise RansomwareConfigModelWorker::write(bool ignoreAuthCanceled,
                                                std::function<void(koapi::KOAPIRansomwareManagerProtocol&)> call) {
  return makeWritePromise(syncQueue_, authCanceledHandling(ignoreAuthCanceled),
                          [manager = manager_, call = std::move(call)] { call(*manager); });
}

// The lambda is not `mutable`, so the back end receives the captured list as const and a repeated
// run sends the same strings.
#define MOSAICORE_RANSOMWARE_LIST_WRITE(operation, argument, backEndCall)                                           \
  WritePromise RansomwareConfigModelWorker::operation(std::vector<std::string> argument, bool ignoreAuthCanceled) { \
    return write(ignoreAuthCanceled,                                                                                \
                 [argument = std::move(argument)](koapi::KOAPIRansomwareManagerProtocol& manager) {                 \
                   manager.backEndCall(argument);                                                                   \
                 });                                                                                                \
  }
MOSAICORE_RANSOMWARE_LIST_WRITE(protectDirectories, directories, addWithProtectedDirectories)
MOSAICORE_RANSOMWARE_LIST_WRITE(unprotectDirectories, directories, removeWithProtectedDirectories)
MOSAICORE_RANSOMWARE_LIST_WRITE(protectExtensions, extensions, addWithProtectedExtensions)
MOSAICORE_RANSOMWARE_LIST_WRITE(unprotectExtensions, extensions, removeWithProtectedExtensions)
MOSAICORE_RANSOMWARE_LIST_WRITE(trust, applications, addWithTrustedApplications)
MOSAICORE_RANSOMWARE_LIST_WRITE(untrust, applications, removeWithTrustedApplications)
#undef MOSAICORE_RANSOMWARE_LIST_WRITE

WritePromise RansomwareConfigModelWorker::protect(Category category, bool ignoreAuthCanceled) {
  return write(ignoreAuthCanceled, [category](koapi::KOAPIRansomwareManagerProtocol& manager) {
    manager.addWithProtectedExtensions(manager.getExtensionsForCategory(category));
  });
}

// Extensions shared with another category go too. If both list "iso", removing one category's list
// leaves the other no longer full, and its remaining protected extensions then count as user
// extensions.
WritePromise RansomwareConfigModelWorker::unprotect(Category category, bool ignoreAuthCanceled) {
  return write(ignoreAuthCanceled, [category](koapi::KOAPIRansomwareManagerProtocol& manager) {
    manager.removeWithProtectedExtensions(manager.getExtensionsForCategory(category));
  });
}

}  // namespace mosaicore
