#include "Mosaicore/Implementation/KOAPIModelWorkers/RansomwareConfigModelWorker.h"

#include <utility>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/KOAPI/KOAPINotifications.h"

namespace mosaicore {

namespace {

constexpr const char* kQueueLabel = "ransomware";

std::size_t indexOf(koapi::KOAPIRansomwareExtensionCategories category) {
  return static_cast<std::size_t>(foundation::rawValue(category));
}

// Full protection of one category's extensions `extensions` by the set `protectedSet`.
bool coversCategory(const std::vector<std::string>& extensions,
                    const std::unordered_set<std::string>& protectedSet) {
  if (extensions.empty()) return true;
  if (protectedSet.empty()) return false;
  for (const auto& extension : extensions) {
    if (!protectedSet.contains(extension)) return false;
  }
  return true;
}

}  // namespace

// ----- RansomwareExtensionsModel

RansomwareExtensionsModel::RansomwareExtensionsModel()
    : manager_(createManager(&koapi::KOAPIFactory::createRansomwareManager, "ransomware manager")) {}

bool RansomwareExtensionsModel::isProtected(Category category) const {
  std::lock_guard lock(mutex_);
  return state_.protectedCategories[indexOf(category)];
}

std::vector<std::string> RansomwareExtensionsModel::userExtensions() const {
  std::lock_guard lock(mutex_);
  return state_.userExtensions;
}

RansomwareExtensionsModel::State RansomwareExtensionsModel::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void RansomwareExtensionsModel::updateProtectedExtensions(
    const std::vector<std::string>& protectedExtensions) {
  store(stateFor(protectedExtensions));
}

bool RansomwareExtensionsModel::isCategoryProtected(
    Category category, const std::vector<std::string>& protectedExtensions) const {
  const std::unordered_set<std::string> protectedSet(protectedExtensions.begin(), protectedExtensions.end());
  return coversCategory(manager_->getExtensionsForCategory(category), protectedSet);
}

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

std::shared_ptr<RansomwareConfigModelWorker> RansomwareConfigModelWorker::create(ModelWorkerStart start) {
  auto worker = std::shared_ptr<RansomwareConfigModelWorker>(new RansomwareConfigModelWorker());
  if (start == ModelWorkerStart::oneShot) return worker;
  // The observer first: a change posted while the reads run is delivered, and the generations keep the
  // reads' older answers from replacing it.
  worker->observer_ =
      observeWeakly(std::string(koapi::KOAPIRansomwareShieldConfigChangedNotification), nullptr, worker,
                    &RansomwareConfigModelWorker::rsShieldConfigurationDidChange);
  worker->initialize();
  return worker;
}

RansomwareConfigModelWorker::RansomwareConfigModelWorker()
    : rsExtensions_(std::make_shared<RansomwareExtensionsModel>()),
      manager_(createManager(&koapi::KOAPIFactory::createRansomwareManager, "ransomware manager")),
      configManager_(createManager(&koapi::KOAPIFactory::createConfig, "configuration manager")),
      logger_(SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore)),
      syncQueue_(dispatch::DispatchQueue::create(kQueueLabel, dispatch::QoS::userInitiated)) {}

RansomwareConfigModelWorker::~RansomwareConfigModelWorker() {
  // The observer goes first, so that no notification reaches a worker being taken apart.
  observer_.reset();
}

void RansomwareConfigModelWorker::initialize() {
  const std::uint64_t rulesGeneration = generations_.next();
  std::shared_ptr<koapi::KOAPIRansomwareShieldRulesProtocol> rules;
  try {
    rules = requireReply(manager_->getRules());
  } catch (...) {
    foundation::NSError error = currentExceptionAsNSError();
    rsRules_.assign(nullptr, rulesGeneration);
    logger_->error("Ransomware rules load failed: " + error.description());
  }
  if (rules) takeRules(std::move(rules), rulesGeneration);

  const std::uint64_t configurationGeneration = generations_.next();
  try {
    rsConfiguration_.assign(getConfiguration(), configurationGeneration);
  } catch (...) {
    foundation::NSError error = currentExceptionAsNSError();
    rsConfiguration_.assign(nullptr, configurationGeneration);
    logger_->error("Ransomware config load failed: " + error.description());
  }
}

void RansomwareConfigModelWorker::takeRules(std::shared_ptr<koapi::KOAPIRansomwareShieldRulesProtocol> rules,
                                            std::uint64_t generation) {
  RansomwareExtensionsModel::State state = rsExtensions_->stateFor(rules->protectedFileExtensions());
  rsRules_.assign(std::move(rules), generation, [&] { rsExtensions_->store(std::move(state)); });
}

void RansomwareConfigModelWorker::rsShieldConfigurationDidChange(
    const foundation::Notification& notification) {
  if (!notification.userInfo) return;
  auto configuration = userInfoObjectAs<koapi::KOAPIRansomwareShieldConfigurationProtocol>(
      notification, koapi::KOAPIConfigurationKey);
  auto rules =
      userInfoObjectAs<koapi::KOAPIRansomwareShieldRulesProtocol>(notification, koapi::KOAPIExceptionsKey);
  const auto& main = dispatch::DispatchQueue::main();
  if (configuration) {
    main->async([self = shared_from_this(), configuration, generation = generations_.next()]() mutable {
      self->rsConfiguration_.assign(std::move(configuration), generation);
      self->logger_->info("Ransomware configuration changed.");
    });
  }
  if (rules) {
    main->async([self = shared_from_this(), rules, generation = generations_.next()]() mutable {
      self->takeRules(std::move(rules), generation);
      self->logger_->info("Rules configuration changed.");
    });
  }
}

std::shared_ptr<koapi::KOAPIRansomwareShieldConfigurationProtocol>
RansomwareConfigModelWorker::getConfiguration() {
  return requireReply(configManager_->getRansomwareShieldConfiguration());
}

std::vector<std::string> RansomwareConfigModelWorker::extensions(Category inCategory) {
  return manager_->getExtensionsForCategory(inCategory);
}

WritePromise RansomwareConfigModelWorker::set(
    std::shared_ptr<ShieldsConfigurationModelWorker::RansomwareConfiguration> config,
    bool ignoreAuthCanceled) {
  return makeWritePromise(syncQueue_, authCanceledHandling(ignoreAuthCanceled),
                          [manager = configManager_, config = std::move(config)] {
                            manager->setWithRansomwareShieldConfig(config);
                          });
}

WritePromise RansomwareConfigModelWorker::write(
    bool ignoreAuthCanceled, std::function<void(koapi::KOAPIRansomwareManagerProtocol&)> call) {
  return makeWritePromise(syncQueue_, authCanceledHandling(ignoreAuthCanceled),
                          [manager = manager_, call = std::move(call)] { call(*manager); });
}

#define MOSAICORE_RANSOMWARE_LIST_WRITE(operation, argument, backEndCall)                           \
  WritePromise RansomwareConfigModelWorker::operation(std::vector<std::string> argument,            \
                                                      bool ignoreAuthCanceled) {                    \
    return write(ignoreAuthCanceled,                                                                \
                 [argument = std::move(argument)](koapi::KOAPIRansomwareManagerProtocol& manager) { \
                   manager.backEndCall(argument);                                                   \
                 });                                                                                \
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

WritePromise RansomwareConfigModelWorker::unprotect(Category category, bool ignoreAuthCanceled) {
  return write(ignoreAuthCanceled, [category](koapi::KOAPIRansomwareManagerProtocol& manager) {
    manager.removeWithProtectedExtensions(manager.getExtensionsForCategory(category));
  });
}

}  // namespace mosaicore
