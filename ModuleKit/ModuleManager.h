#pragma once

// The application host and entry point of the framework: loads the application's plug-in modules, starts
// them in a fixed order, keeps the shared-services registry and the shared data cache.

#include <atomic>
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
// Main thread, except the registry, the shared data cache, `configuration()` and the power-off flag, which
// may be used from any thread.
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
  // True while a termination decision is pending.
  bool awaitingTerminationReply() const { return awaitingTerminationReply_; }
  void setAwaitingTerminationReply(bool value) { awaitingTerminationReply_ = value; }

  // Whether agent mode removes entries from the shared data cache. Default: false.
  virtual bool shouldClearSharedData() const;
  // The keys agent mode removes from the shared data cache. Default: none.
  virtual std::set<std::string> sharedDataExclusionsList() const;
  // Bundle identifiers added to the image search list after the user-interface plug-ins. Default: none.
  virtual std::vector<std::string> additionalBundlesToBeSearchedForAssets() const;

  // Application delegate.
  void applicationWillTerminate(const foundation::Notification& notification) override;
  void applicationDidFinishLaunching(const foundation::Notification& notification) override;
  void applicationWillFinishLaunching(const foundation::Notification& notification) override;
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

  std::shared_ptr<DataStorageAccessProtocol> sharedDataStorage_;
  std::shared_ptr<Router> router_;
  std::optional<ModuleItems> moduleItems_;
  mutable std::mutex servicesMutex_;
  std::map<std::string, std::shared_ptr<BackgroundServiceProtocol>> backgroundServices_;
  Configuration configuration_;
  std::atomic<bool> powerOffRequest_{false};
  bool awaitingTerminationReply_ = false;

  std::shared_ptr<foundation::NotificationCenter> powerOffCenter_;
  foundation::NotificationCenter::ObserverToken powerOffObserver_;
};

}  // namespace modulekit
