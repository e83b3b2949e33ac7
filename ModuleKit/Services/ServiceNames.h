#pragma once

// The names under which the application's modules register the services the framework knows.

#include <string>

#include "ModuleKit/SharedServices.h"

// `ServiceName::AnalyticsReporting` belongs to the module host and is declared with the registry.
namespace modulekit::ServiceName {

inline const std::string AccountProviding = "com.ko.AccountProvider";
inline const std::string AppTerminatingService = "AppTerminatingServiceServiceName";
inline const std::string ApplicationMorphing = "com.ko.application.morphing.providing";
inline const std::string ApplicationStatusProviding = "com.ko.applicationStatusProviding";
inline const std::string CleanupProvider = "com.ko.cleanupprovider";
inline const std::string CustomURLWatcher = "com.ko.urlWatcher";
inline const std::string DetectionAlertDisplaying = "com.ko.AlertDisplaying";
inline const std::string Dock = "com.ko.dock";
inline const std::string FirstRun = "com.ko.firstRun";
inline const std::string HelpContextProvider = "com.ko.helpcontext";
inline const std::string IPMProvider = "com.ko.IPMProvider";
inline const std::string PikeCrossInstall = "com.ko.PikeCrossInstall";
inline const std::string MainWindowSheetDisplaying = "com.ko.sheet.displayer";
inline const std::string QIRProviding = "com.ko.QIRProvider";
inline const std::string TEVWatching = "com.ko.TEV";
inline const std::string NotificationDisplaying = "com.ko.notificationDisplaying";
inline const std::string Onboarding = "com.ko.onboarding";
inline const std::string OneShotOperatorsProvidingService = "OneShotOperatorsProvidingService";
inline const std::string ProductFeatures = "com.ko.product.features";
inline const std::string ScanProviding = "com.ko.scanProviding";
inline const std::string VPNShared = "com.ko.vpn.shared";
inline const std::string DroverConfigProviding = "com.ko.droverConfigProviding";
inline const std::string SimulatorProvider = "com.ko.simulator.provider";
inline const std::string StatusBar = "com.ko.statusBar";
inline const std::string taskScheduling = "com.ko.taskScheduling";
inline const std::string UserStorageProviding = "com.ko.userStorageProviding";
inline const std::string VariantConfigurator = "com.ko.VariantConfig";
inline const std::string HNSProviding = "com.ko.HNSProviding";

}  // namespace modulekit::ServiceName
