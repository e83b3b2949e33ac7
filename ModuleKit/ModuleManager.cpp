/*
 * Hosts an application made of plug-in bundles: a start builds the manager, makes it current,
 * loads and starts the modules, and then connects it to the application as delegate and power-off
 * observer. After that, platform callbacks drive it. A quit request becomes a reason, goes to
 * `shouldTerminateApp`, and ends in termination, in a delayed change to agent mode, or in a
 * pending state that `reply` or a `RejectedAppTerminationContext` settles later. Those two
 * recognise the pending request by a shared flag, and the context also by a request number.
 * Bundles that cannot be used stop the process during loading.
 */
#include "ModuleKit/ModuleManager.h"
#include "Platform/Dispatch/Precondition.h"

#include <filesystem>
#include <utility>

#include "ModuleKit/ImageSearchList.h"
#include "ModuleKit/NavigationFunctions.h"
#include "ModuleKit/SharedDataStorage.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/Number.h"

namespace modulekit {

namespace {

struct CurrentManager {
  std::mutex mutex;
  std::shared_ptr<ModuleManager> manager;
};

CurrentManager& currentManager() {
  // Never destroyed: the manager lives until the process ends, and plug-in code may reach it meanwhile.
  static auto* current = new CurrentManager();
  return *current;
}

// Makes `manager` current and answers the previous one, which the caller releases outside the lock.
std::shared_ptr<ModuleManager> exchangeCurrent(std::shared_ptr<ModuleManager> manager) {
  auto& current = currentManager();
  // The old pointer leaves as the return value because its destructor may run code that calls
  // `current()`, which would lock this mutex again on the same thread.
  std::lock_guard lock(current.mutex);
  return std::exchange(current.manager, std::move(manager));
}

// Waits before a change of activation policy: the platform finishes the event that asked for it first
// (the quit request, the reopen) before the policy changes.
template <class Block>
void afterPolicyDelay(Block&& block) {
  constexpr double kPolicyChangeDelay = 0.1;
  // The main queue matters as well as the delay: the blocks passed here change the activation
  // policy, and `transformIntoAgent` insists on the main thread.
  dispatch::DispatchQueue::main()->asyncAfter(dispatch::DispatchTime::now() + kPolicyChangeDelay,
                                              std::forward<Block>(block));
}

// A new instance of a module's principal class as the protocol the module list needs; a class that does
// not adopt it, or makes no such instance, stops the process with `failure()`.
template <class Protocol, class Failure>
std::shared_ptr<Protocol> instantiate(const foundation::ClassInfo& moduleClass, Failure&& failure) {
  std::shared_ptr<Protocol> module;
  // The protocol is checked first, so a class that does not adopt it is never instantiated. The
  // cast then turns a null or unsuitable instance into null, and `failure` builds its message only
  // in that case.
  if (moduleClass.adopts<Protocol>()) module = std::dynamic_pointer_cast<Protocol>(moduleClass.createInstance());
  if (!module) foundation::fatalError(failure());
  return module;
}

std::string invalidPlugInClass(const std::string& path, const foundation::ClassInfo& moduleClass) {
  return "Invalid principal class from: " + path + " - " + moduleClass.typeName();
}

}  // namespace

ModuleManager::ModuleManager(Configuration configuration)
    : sharedDataStorage_(SharedDataStorage::create()), configuration_(configuration) {}

// Both fields stay empty until `observePowerOff` has run, so a manager that goes before then has
// nothing to remove.
ModuleManager::~ModuleManager() {
  // A manager replaced by a later start stops watching for power-off; the application holds its delegate
  // weakly, so it stops being the delegate by going.
  if (powerOffCenter_ && powerOffObserver_) powerOffCenter_->removeObserver(powerOffObserver_);
}

std::shared_ptr<ModuleManager> ModuleManager::current() {
  auto& current = currentManager();
  std::lock_guard lock(current.mutex);
  return current.manager;
}

void ModuleManager::startWith(const Factory& factory, ModuleNames moduleNames,
                              std::optional<Configuration> configuration, bool startupNavigate) {
  dispatch::preconditionOnMainThread();
  // Without a configuration the default one is used, which has an `aliveViewControllersCount` of
  // 5.
  auto manager = factory(configuration.value_or(Configuration{}));
  // The manager becomes current before any module starts, so module code calling `current()`
  // during start-up gets this one and not its predecessor.
  exchangeCurrent(manager).reset();
  // This comes before the manager becomes the delegate, so a quit or reopen callback finds the
  // router made and the modules started.
  manager->initializePluginsAndServices(moduleNames);
  appkit::Application::shared()->setDelegate(manager);
  manager->observePowerOff();
  // Sleep and wake reach the workspace's centre from here on, so sleep-aware timers made later see them.
  appkit::Workspace::shared()->observeSystemSleep();
  if (startupNavigate) performStartupNavigation();
}

// Needs a manager already owned by a `shared_ptr`: in the constructor `weak_from_this` would be
// empty and the handler would do nothing. The capture is weak because an owning one, stored with
// the observer, would keep the manager alive and its destructor, which removes the observer, would
// not run.
void ModuleManager::observePowerOff() {
  powerOffCenter_ = appkit::Workspace::shared()->notificationCenter();
  std::weak_ptr<ModuleManager> weakSelf = weak_from_this();
  powerOffObserver_ = powerOffCenter_->addObserver(appkit::Workspace::willPowerOffNotification, nullptr, nullptr,
                                                   [weakSelf](const foundation::Notification& notification) {
                                                     if (auto self = weakSelf.lock())
                                                       self->powerOffRequested(notification);
                                                   });
}

// The flag waits for the next `applicationShouldTerminate`, which reads it to tell a power-off
// from an ordinary quit.
void ModuleManager::powerOffRequested(const foundation::Notification&) { setPowerOffRequest(true); }

// Reads the live policy instead of a stored flag, so it also answers false during the 0.1 seconds
// in which `transformIntoRegularApp` holds the application at prohibited.
bool ModuleManager::isAppAgentized() const {
  return appkit::Application::shared()->activationPolicy() == appkit::ActivationPolicy::accessory;
}

// Null means that the name is unknown or was registered with a null service. The returned pointer
// keeps the service alive even if another one replaces it meanwhile.
std::shared_ptr<BackgroundServiceProtocol> ModuleManager::service(const std::string& name) {
  std::lock_guard lock(servicesMutex_);
  if (backgroundServices_.empty()) return nullptr;
  auto it = backgroundServices_.find(name);
  return it == backgroundServices_.end() ? nullptr : it->second;
}

// The latest registration under a name wins. Locals are destroyed in reverse order, so `replaced`
// must be declared before the lock: the other way round, a service destructor that calls `service`
// would lock `servicesMutex_` twice on one thread.
void ModuleManager::register_(std::shared_ptr<BackgroundServiceProtocol> service, const std::string& name) {
  std::shared_ptr<BackgroundServiceProtocol> replaced;  // released after the lock: its destructor may call in
  std::lock_guard lock(servicesMutex_);
  auto& slot = backgroundServices_[name];
  replaced = std::exchange(slot, std::move(service));
}

std::map<std::string, std::shared_ptr<BackgroundServiceProtocol>> ModuleManager::backgroundServices() const {
  std::lock_guard lock(servicesMutex_);
  return backgroundServices_;
}

std::shared_ptr<StatusBarProtocol> ModuleManager::statusBarController() const { return nullptr; }

// Null until start-up has created the router; background modules start before that and get null
// here.
std::shared_ptr<Router> ModuleManager::router() const { return router_; }

bool ModuleManager::shouldClearSharedData() const { return false; }

std::set<std::string> ModuleManager::sharedDataExclusionsList() const { return {}; }

std::vector<std::string> ModuleManager::additionalBundlesToBeSearchedForAssets() const { return {}; }

void ModuleManager::applicationWillTerminate(const foundation::Notification&) {}

void ModuleManager::applicationDidFinishLaunching(const foundation::Notification&) {}

void ModuleManager::applicationWillFinishLaunching(const foundation::Notification&) {}

ModuleManager::TerminationReply ModuleManager::shouldTerminateApp(TerminationReason reason) {
  return reason == TerminationReason::poweroff ? TerminationReply::hard : TerminationReply::soft;
}

// The weak capture lets a replaced manager go during the delay, and the call then lapses. Two
// requests within 0.1 seconds schedule two calls, but the second finds the policy no longer
// regular and returns.
void ModuleManager::scheduleTransformIntoAgent() {
  std::weak_ptr<ModuleManager> weakSelf = weak_from_this();
  afterPolicyDelay([weakSelf] {
    if (auto self = weakSelf.lock()) self->transformIntoAgent();
  });
}

appkit::TerminateReply ModuleManager::applicationShouldTerminate(const std::shared_ptr<appkit::Application>&) {
  dispatch::preconditionOnMainThread();
  auto application = appkit::Application::shared();
  if (application->activationPolicy() == appkit::ActivationPolicy::accessory) {
    // Already an agent: only the system's power-off ends it.
    return powerOffRequest() ? appkit::TerminateReply::terminateNow : appkit::TerminateReply::terminateCancel;
  }
  // The reason is taken before the flag is cleared. If a power-off is announced and this request
  // is then cancelled, the next quit counts as `appSpecific` unless power-off is announced again.
  auto reason = powerOffRequest() ? TerminationReason::poweroff : TerminationReason::appSpecific;
  setPowerOffRequest(false);
  // A new request: contexts made for an earlier one have no say in it.
  terminationRequest_.fetch_add(1, std::memory_order_acq_rel);
  switch (shouldTerminateApp(reason)) {
    case TerminationReply::soft:
      scheduleTransformIntoAgent();
      return appkit::TerminateReply::terminateCancel;
    case TerminationReply::hard:
      return appkit::TerminateReply::terminateNow;
    case TerminationReply::later:
      // `reply` and the contexts act only while this flag is set, so the late answer has to come
      // after this point.
      setAwaitingTerminationReply(true);
      return appkit::TerminateReply::terminateLater;
    case TerminationReply::cancel:
      return appkit::TerminateReply::terminateCancel;
  }
  // Reached only by a value outside the enumeration; the process then keeps running.
  return appkit::TerminateReply::terminateCancel;
}

void ModuleManager::reply(TerminationReply toShouldTerminateApp) {
  dispatch::preconditionOnMainThread();
  // Returns before the pending flag is touched, so a later call can still decide the request.
  if (toShouldTerminateApp == TerminationReply::later) return;
  // Taken before the application hears the answer, so that whatever runs while it acts on the answer
  // finds nothing pending any more and cannot answer a second time.
  if (!awaitingTerminationReply_.exchange(false, std::memory_order_acq_rel)) return;
  auto application = appkit::Application::shared();
  switch (toShouldTerminateApp) {
    case TerminationReply::soft:
      // The quit is declined first; the change to an agent follows from the main queue once this
      // call is over.
      application->reply(false);
      scheduleTransformIntoAgent();
      break;
    case TerminationReply::hard:
      application->reply(true);
      break;
    case TerminationReply::cancel:
    // Already turned away at the top; listed so that the switch names every enumerator.
    case TerminationReply::later:
      application->reply(false);
      break;
  }
}

bool ModuleManager::applicationShouldHandleReopen(const std::shared_ptr<appkit::Application>&, bool hasVisibleWindows) {
  dispatch::preconditionOnMainThread();
  // True leaves the reopen to the platform's normal handling, while false tells it that nothing
  // more is to be done.
  if (hasVisibleWindows) return true;
  auto router = this->router();
  if (!router) return false;
  switch (appkit::Application::shared()->activationPolicy()) {
    case appkit::ActivationPolicy::regular: {
      // The main window comes back on the screen it showed last.
      NavigationContext context(
          RouteRequestOrigin::reopen, RouteDirection::forward, false, MainNavigatorRoute::CurrentRoute,
          foundation::AnyDictionary{}, foundation::AnyDictionary{},
          foundation::AnyDictionary{{NavigatorContext::MakeKeyAndOrderFront, foundation::Number(true)}});
      router->routerNavigate(std::move(context), nullptr);
      break;
    }
    case appkit::ActivationPolicy::accessory: {
      // An agent has no main window: it opens on its fallback screen, in front of other applications.
      NavigationContext context(RouteRequestOrigin::reopen, RouteDirection::forward, false,
                                MainNavigatorRoute::UnknownRoute, std::nullopt, std::nullopt,
                                foundation::AnyDictionary{
                                    {NavigatorContext::ShowWindowInFrontOfOtherAppsKey, foundation::Number(true)},
                                    {NavigatorContext::MakeKeyAndOrderFront, foundation::Number(true)},
                                });
      router->routerNavigate(std::move(context), nullptr);
      break;
    }
    // Also the state between the two steps of `transformIntoRegularApp`, so a reopen arriving in
    // that gap navigates nowhere.
    case appkit::ActivationPolicy::prohibited:
      break;
  }
  return false;
}

bool ModuleManager::applicationShouldTerminateAfterLastWindowClosed(const std::shared_ptr<appkit::Application>&) {
  return false;
}

// An override that does not call this version suppresses the notification.
void ModuleManager::sharedServicesDidInitialize() {
  foundation::NotificationCenter::defaultCenter()->post(SharedServicesDidInitializeNotification);
}

void ModuleManager::transformIntoAgent() {
  dispatch::preconditionOnMainThread();
  auto application = appkit::Application::shared();
  if (application->activationPolicy() != appkit::ActivationPolicy::regular) return;
  // The policy changes before anything else, so observers of the notification and the router
  // already see `isAppAgentized()` as true.
  if (!application->setActivationPolicy(appkit::ActivationPolicy::accessory)) {
    foundation::fatalError("unable to change activation policy to accessory");
  }
  foundation::NotificationCenter::defaultCenter()->post(AppDidTransformIntoAgentAppNotification);
  if (auto router = this->router()) router->closeWindowsForAgentMode();
  if (shouldClearSharedData()) {
    // The member is held through its access interface, while `removeData` belongs to the private
    // one; a storage that does not implement that keeps its data.
    if (auto storage = std::dynamic_pointer_cast<DataStoragePrivateProtocol>(sharedDataStorage_)) {
      storage->removeData(sharedDataExclusionsList());
    }
  }
  application->setMainMenu(nullptr);
}

void ModuleManager::transformIntoRegularApp(std::function<void()> completion) {
  dispatch::preconditionOnMainThread();
  auto application = appkit::Application::shared();
  // This also stops a second call made during the delay: the policy is prohibited by then, so that
  // call returns and drops its `completion`.
  if (application->activationPolicy() != appkit::ActivationPolicy::accessory) return;
  application->setActivationPolicy(appkit::ActivationPolicy::prohibited);
  // `self` is not used in the block but keeps the manager alive until it has run. The capture is
  // strong, unlike the one for agent mode, because the application must not be left at prohibited.
  afterPolicyDelay([self = shared_from_this(), completion = std::move(completion)] {
    if (!appkit::Application::shared()->setActivationPolicy(appkit::ActivationPolicy::regular)) {
      foundation::fatalError("unable to change activation policy to regular");
    }
    // Runs before the notification, so observers find the work of `completion` already done.
    if (completion) completion();
    foundation::NotificationCenter::defaultCenter()->post(AppDidTransformIntoRegularAppNotification);
  });
}

void ModuleManager::initializePluginsAndServices(const ModuleNames& moduleNames) {
  dispatch::preconditionOnMainThread();
  auto self = shared_from_this();
  // Every bundle is loaded and every module instance made before the first `start`, so an unusable
  // bundle stops the process before any module has been started.
  moduleItems_ = loadModules(moduleNames);
  // Background modules go first, so the services they register while starting are there for the
  // user-interface modules.
  for (const auto& item : moduleItems_->background) item.moduleObj->start(self);
  // Loading has already added the user-interface plug-ins to the list, which puts these
  // identifiers behind them.
  for (const auto& identifier : additionalBundlesToBeSearchedForAssets()) addToImageSearchList(identifier);
  if (auto statusBar = statusBarController()) statusBar->setSharedServices(self);
  router_ = Router::create(moduleItems_->ui, self);
  // Two separate passes: each user-interface module has been initialised before the first one
  // starts, so `start` may rely on the others being set up.
  for (const auto& item : moduleItems_->ui) item.moduleObj->initialize(self);
  for (const auto& item : moduleItems_->ui) item.moduleObj->start(self);
  sharedServicesDidInitialize();
}

std::shared_ptr<RejectedNavigationContextProtocol> RejectedNavigationContext::appTerminateRejectContext(
    const std::shared_ptr<ModuleManager>& manager) {
  return std::make_shared<RejectedAppTerminationContext>(manager);
}

// The context remembers the current count, such as 3 after the third request. A null manager gives
// 0 and an empty weak pointer, and then neither `resume` nor the destructor answers anything.
RejectedAppTerminationContext::RejectedAppTerminationContext(const std::shared_ptr<ModuleManager>& manager)
    : manager_(manager), request_(manager ? manager->terminationRequest_.load(std::memory_order_acquire) : 0) {}

RejectedAppTerminationContext::~RejectedAppTerminationContext() {
  if (resumed_) return;
  auto manager = manager_.lock();
  // Nobody will resume the quit any more: the application is told it keeps running.
  if (manager && isPending(*manager)) {
    // Answers the application directly because `ModuleManager::reply` demands the main thread, and
    // the last owner may let go elsewhere.
    manager->setAwaitingTerminationReply(false);
    appkit::Application::shared()->reply(false);
  }
}

// The flag alone is not enough: if request 3 was cancelled and request 4 is now pending, the flag
// is set, but a context holding 3 must not answer.
bool RejectedAppTerminationContext::isPending(const ModuleManager& manager) const {
  return manager.awaitingTerminationReply() && manager.terminationRequest_.load(std::memory_order_acquire) == request_;
}

std::shared_ptr<ModuleManager> RejectedAppTerminationContext::manager() const {
  std::lock_guard lock(mutex_);
  return manager_.lock();
}

void RejectedAppTerminationContext::resume() {
  dispatch::preconditionOnMainThread();
  std::shared_ptr<ModuleManager> manager;
  {
    // The lock ends with this block, before `reply` runs application code that might call
    // `manager()` on this context and lock the mutex again.
    std::lock_guard lock(mutex_);
    manager = manager_.lock();
    manager_.reset();
    // Set even when the manager is gone or the request is stale, so the destructor does not answer
    // after a resume.
    resumed_ = true;
  }
  if (manager && isPending(*manager)) manager->reply(ModuleManager::TerminationReply::soft);
}

ModuleItems ModuleManager::loadModules(const ModuleNames& moduleNames) {
  ModuleItems items;
  auto mainBundle = foundation::Bundle::main();
  std::filesystem::path plugInsPath = mainBundle->builtInPlugInsPath();

  for (const auto& name : moduleNames.background) {
    auto path = (plugInsPath / (name + ".framework")).string();
    // False keeps background bundles out of the image search list.
    auto moduleClass = loadPrincipalClass(path, false);
    items.background.push_back({name, instantiate<BackgroundModuleProtocol>(
                                          *moduleClass, [&] { return invalidPlugInClass(path, *moduleClass); })});
  }

  for (const auto& name : moduleNames.ui) {
    auto path = (plugInsPath / (name + ".framework")).string();
    // Each load appends to the image search list, so the order of `moduleNames.ui` becomes the
    // search order.
    auto moduleClass = loadPrincipalClass(path, true);
    items.ui.push_back(
        {name, instantiate<UIModuleProtocol>(*moduleClass, [&] { return invalidPlugInClass(path, *moduleClass); })});
  }

  const auto& identifier = mainBundle->bundleIdentifier();
  if (!identifier) foundation::fatalError("Failed to get main bundle identifier");
  auto dot = identifier->rfind('.');
  // The module name is the part after the last dot: "com.example.Notes" gives "Notes". An
  // identifier with no dot, or ending in one, gives an empty name.
  std::string mainName = dot == std::string::npos ? std::string() : identifier->substr(dot + 1);
  auto mainClass = mainBundle->principalClass();
  if (!mainClass) foundation::fatalError("Failed to get principal class from main bundle " + *identifier);
  // The application's own module goes in last, so it is initialised and started after the plug-ins
  // it may build on.
  items.ui.push_back({mainName, instantiate<UIModuleProtocol>(*mainClass, [&] {
                        return "Invalid principal class " + mainClass->typeName() + " from main bundle " + *identifier;
                      })});
  return items;
}

std::shared_ptr<const foundation::ClassInfo> ModuleManager::loadPrincipalClass(const std::string& path,
                                                                               bool addToSearchList) {
  std::string failure;
  auto bundle = foundation::Bundle::atPath(path, failure);
  if (!bundle) foundation::fatalError("Failed to load bundle at path " + path + ": " + failure);
  try {
    bundle->loadAndReturnError();
  } catch (const foundation::NSError& error) {
    foundation::fatalError("Failed to load bundle at path " + path + ". Error " + error.localizedDescription());
  }
  auto principalClass = bundle->principalClass();
  if (!principalClass) foundation::fatalError("Failed to get principal class for " + path);
  if (addToSearchList) {
    const auto& identifier = bundle->bundleIdentifier();
    // The identifier is required only for the search list; a background bundle without one still
    // loads.
    if (!identifier) foundation::fatalError("Failed to get bundle identifier for " + path);
    // An identifier the list already holds, for example from an earlier start, keeps its old
    // position.
    addToImageSearchList(*identifier);
  }
  return principalClass;
}

}  // namespace modulekit
