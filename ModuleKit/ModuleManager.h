#pragma once

// The application host and entry point of the framework: loads the application's plug-in modules, starts
// them in a fixed order, keeps the shared-services registry and the shared data cache, and, as the
// application's delegate, answers quit requests by turning the application into an agent and brings the
// main window back on a reopen.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ModuleKit/DataStorage.h"
#include "ModuleKit/ModuleProtocols.h"
#include "ModuleKit/RejectedNavigationContext.h"
#include "ModuleKit/Router.h"
#include "ModuleKit/SharedServices.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/ClassRegistry.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace modulekit {

// Posted on the default centre, with no sender and no user info, once every module has started.
inline const std::string SharedServicesDidInitializeNotification = "ModuleKit.SharedServicesDidInitializeNotification";
// Posted when the application has turned into an agent.
inline const std::string AppDidTransformIntoAgentAppNotification = "ModuleKit.AppDidTransformIntoAgentAppNotification";
// Posted when the application has turned back into a regular application.
inline const std::string AppDidTransformIntoRegularAppNotification =
    "ModuleKit.AppDidTransformIntoRegularAppNotification";

// The module host: started once by the application on the main thread with `start`, it loads the named
// plug-in bundles (background modules, then user-interface modules, then the application's own principal
// class), starts them in order, creates the router, announces that the services are ready, becomes the
// application's delegate and watches for power-off. It is the shared-services registry and owns the shared
// data cache. An application may derive its own manager and start it with `start<Derived>(...)`.
//
// Quitting: a quit request does not end the process unless the system is powering off. The manager asks
// `shouldTerminateApp` (which a derived manager may override) and acts on its reply: `soft` turns
// the application into an agent 0.1 seconds later, `hard` ends the process, `cancel` keeps it as it is,
// and `later` leaves the request pending until `reply`. An agent asked to quit ends
// only after a power-off announcement. A manager that lets a screen hold a quit back answers `later` and
// hands the screen a `RejectedAppTerminationContext`.
//
// Main thread, except the registry, the shared data cache, `configuration()` and the power-off and
// pending-reply flags, which may be used from any thread.
class ModuleManager : public virtual SharedServicesProtocol,
                      public virtual appkit::ApplicationDelegate,
                      public std::enable_shared_from_this<ModuleManager> {
 public:
  // Start-up configuration. Plain value.
  struct Configuration {
    // How many screens the navigation history keeps alive.
    int aliveViewControllersCount = 5;
    friend bool operator==(const Configuration&, const Configuration&) = default;
  };

  // Why the application is asked to quit.
  enum class TerminationReason {
    poweroff,     // the system announced power-off
    appSpecific,  // any other quit request
  };

  // What `shouldTerminateApp` decides.
  enum class TerminationReply {
    soft,    // keep the process; turn the application into an agent instead
    hard,    // end the process
    later,   // decided later, with `reply`
    cancel,  // keep the process and stay as is
  };

  // The modules to load, by bundle base name (without ".framework"), each list in load order. Plain value.
  struct ModuleNames {
    std::vector<std::string> ui;
    std::vector<std::string> background;
  };

  // Creates a `Manager` with the configuration (the default one when none is given), makes it the current
  // manager (releasing the previous one), loads and starts the modules, makes it the application's
  // delegate, watches the workspace for power-off and, when `startupNavigate` is set, performs the start-up
  // navigation. A broken application bundle stops the process. Main thread.
  template <class Manager = ModuleManager>
  static void start(ModuleNames moduleNames, std::optional<Configuration> configuration, bool startupNavigate) {
    static_assert(std::is_base_of_v<ModuleManager, Manager>, "start a class derived from ModuleManager");
    startWith([](Configuration c) -> std::shared_ptr<ModuleManager> { return std::make_shared<Manager>(c); },
              std::move(moduleNames), configuration, startupNavigate);
  }

  // The manager made by the latest `start`, or null before the first. Any thread.
  static std::shared_ptr<ModuleManager> current();

  // Made by `start`; always owned by a `std::shared_ptr`.
  explicit ModuleManager(Configuration configuration);
  ~ModuleManager() override;
  ModuleManager(const ModuleManager&) = delete;
  ModuleManager& operator=(const ModuleManager&) = delete;

  // Registry.
  std::shared_ptr<DataStorageAccessProtocol> sharedDataStorage() const override { return sharedDataStorage_; }
  bool isAppAgentized() const override;
  std::shared_ptr<BackgroundServiceProtocol> service(const std::string& name) override;
  void register_(std::shared_ptr<BackgroundServiceProtocol> service, const std::string& name) override;
  // A copy of the registry's map.
  std::map<std::string, std::shared_ptr<BackgroundServiceProtocol>> backgroundServices() const;

  // The application's menu-bar controller, handed the registry during start-up. Default: none.
  virtual std::shared_ptr<StatusBarProtocol> statusBarController() const;
  // The router, made during start-up.
  std::shared_ptr<Router> router() const;
  // The loaded modules in load order; none before start-up has loaded them. Main thread.
  const std::optional<ModuleItems>& moduleItems() const { return moduleItems_; }
  const Configuration& configuration() const { return configuration_; }

  // Set when the system announces power-off. Any thread.
  bool powerOffRequest() const { return powerOffRequest_.load(std::memory_order_acquire); }
  void setPowerOffRequest(bool value) { powerOffRequest_.store(value, std::memory_order_release); }
  // True while a termination decision is pending. Any thread.
  bool awaitingTerminationReply() const { return awaitingTerminationReply_.load(std::memory_order_acquire); }
  void setAwaitingTerminationReply(bool value) { awaitingTerminationReply_.store(value, std::memory_order_release); }

  // Decides a quit request. Default: `hard` for `poweroff`, `soft` for `appSpecific`.
  virtual TerminationReply shouldTerminateApp(TerminationReason reason);
  // The late decision of a request answered `later`: `soft` keeps the process and turns the application
  // into an agent 0.1 seconds later, `hard` ends the process, `cancel` keeps it as it is; `later` leaves the
  // request pending. Does nothing when no request is pending.
  virtual void reply(TerminationReply toShouldTerminateApp);

  // Whether agent mode removes entries from the shared data cache. Default: false.
  virtual bool shouldClearSharedData() const;
  // The keys agent mode removes from the shared data cache. Default: none.
  virtual std::set<std::string> sharedDataExclusionsList() const;
  // Bundle identifiers added to the image search list after the user-interface plug-ins. Default: none.
  virtual std::vector<std::string> additionalBundlesToBeSearchedForAssets() const;

  // Application delegate.
  // An agent: terminate now after a power-off announcement, else cancel. Otherwise takes the reason
  // (`poweroff` when power-off was announced, which clears the announcement) and answers as
  // `shouldTerminateApp` decides.
  appkit::TerminateReply applicationShouldTerminate(const std::shared_ptr<appkit::Application>& sender) override;
  // With visible windows: true and nothing else. Otherwise false, after asking the router to show the main
  // window: a regular application on its current screen, made key; an agent on its fallback screen, in
  // front of other applications; a prohibited one not at all.
  bool applicationShouldHandleReopen(const std::shared_ptr<appkit::Application>& sender,
                                     bool hasVisibleWindows) override;
  void applicationWillTerminate(const foundation::Notification& notification) override;
  void applicationDidFinishLaunching(const foundation::Notification& notification) override;
  void applicationWillFinishLaunching(const foundation::Notification& notification) override;
  // False: closing the last window never quits.
  bool applicationShouldTerminateAfterLastWindowClosed(const std::shared_ptr<appkit::Application>& sender) override;

  // Called at the end of start-up; posts "ModuleKit.SharedServicesDidInitializeNotification".
  virtual void sharedServicesDidInitialize();

  // Turns a regular application into an agent: the accessory policy, "ModuleKit.AppDidTransformIntoAgent-
  // AppNotification", the router's windows closed for agent mode, the shared data the manager names
  // removed when it asks for that, and no main menu. Does nothing unless the application is regular. A
  // refused policy change stops the process. Main thread.
  virtual void transformIntoAgent();
  // Leaves agent mode: the prohibited policy at once, then on the main queue 0.1 seconds later the
  // regular policy, `completion` and "ModuleKit.AppDidTransformIntoRegularAppNotification". Does nothing,
  // and never calls `completion`, unless the application is an agent. A refused policy change stops the
  // process. Main thread.
  virtual void transformIntoRegularApp(std::function<void()> completion);

 protected:
  // Loads the modules, starts the background ones, fills the image search list, hands the registry to the
  // menu-bar controller, creates the router, then initialises and starts the user-interface modules and
  // announces that the services are ready.
  virtual void initializePluginsAndServices(const ModuleNames& moduleNames);
  // The power-off handler: records the request, nothing else. Runs on the thread the workspace posts on.
  virtual void powerOffRequested(const foundation::Notification& notification);

 private:
  using Factory = std::function<std::shared_ptr<ModuleManager>(Configuration)>;
  static void startWith(const Factory& factory, ModuleNames moduleNames, std::optional<Configuration> configuration,
                        bool startupNavigate);

  ModuleItems loadModules(const ModuleNames& moduleNames);
  std::shared_ptr<const foundation::ClassInfo> loadPrincipalClass(const std::string& path, bool addToSearchList);
  void observePowerOff();
  // Turns the application into an agent 0.1 seconds from now, on the main queue.
  void scheduleTransformIntoAgent();

  std::shared_ptr<DataStorageAccessProtocol> sharedDataStorage_;
  std::shared_ptr<Router> router_;
  std::optional<ModuleItems> moduleItems_;
  mutable std::mutex servicesMutex_;
  std::map<std::string, std::shared_ptr<BackgroundServiceProtocol>> backgroundServices_;
  Configuration configuration_;
  std::atomic<bool> powerOffRequest_{false};
  std::atomic<bool> awaitingTerminationReply_{false};
  // Counts the quit requests put to `shouldTerminateApp`, so that a termination context answers
  // only the request it was made for.
  std::atomic<std::uint64_t> terminationRequest_{0};
  friend class RejectedAppTerminationContext;

  std::shared_ptr<foundation::NotificationCenter> powerOffCenter_;
  foundation::NotificationCenter::ObserverToken powerOffObserver_;
};

// The veto context of a quit request: what a manager that answered `later` hands the screen that holds the
// quit back. Resuming it decides the request `soft` (the application becomes an agent; a held-back power-off
// too); releasing it unresumed while the request is still pending lets the application keep running. Holds
// the manager weakly. A context belongs to the quit request the manager was deciding (or had decided last)
// when the context was made: it has no say in any later request. Main thread; it may be released on any
// thread.
class RejectedAppTerminationContext : public RejectedNavigationContextProtocol {
 public:
  explicit RejectedAppTerminationContext(const std::shared_ptr<ModuleManager>& manager);
  // Unresumed, with the manager still there and its request still pending: answers the request
  // do-not-terminate and clears the manager's pending flag.
  ~RejectedAppTerminationContext() override;
  RejectedAppTerminationContext(const RejectedAppTerminationContext&) = delete;
  RejectedAppTerminationContext& operator=(const RejectedAppTerminationContext&) = delete;

  // The manager, or null once it is gone or the context has been resumed.
  std::shared_ptr<ModuleManager> manager() const;
  RejectedNavigationContextReasons reason() const override { return RejectedNavigationContextReasons::appTerminate{}; }
  // Replies `soft` to the manager, if it still exists and its request is still pending, and forgets it,
  // so that a second resume does nothing. Main thread.
  void resume() override;

 private:
  // Whether the request of this context is the one the manager still waits to decide.
  bool isPending(const ModuleManager& manager) const;

  mutable std::mutex mutex_;
  std::weak_ptr<ModuleManager> manager_;
  std::uint64_t request_;
  bool resumed_ = false;
};

}  // namespace modulekit
