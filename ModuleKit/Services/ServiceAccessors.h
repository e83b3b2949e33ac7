#pragma once

// Typed look-up of the services the framework knows: one function per service name, answering the
// registered object only when it adopts the interface the name stands for.
//
//   if (auto dock = modulekit::dock(services)) { ... }
//
// Each accessor asks the registry's `service(name)` once and answers null when nothing is registered
// under the name, when the object there is of another kind, or when the registry itself is null. They
// never register or cache anything, and do exactly what `service(name)` does about threads.
//
// The application status service logs through the framework, so its interface and its accessor
// (`mosaicore::appStatus(services)`) live in "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusProviding.h".

#include <memory>
#include <string>

#include "ModuleKit/Services/AccountProviding.h"
#include "ModuleKit/Services/AppTerminating.h"
#include "ModuleKit/Services/ApplicationMorphing.h"
#include "ModuleKit/Services/CleanupProviding.h"
#include "ModuleKit/Services/CustomURLWatching.h"
#include "ModuleKit/Services/DetectionAlertDisplaying.h"
#include "ModuleKit/Services/DockServiceProtocol.h"
#include "ModuleKit/Services/DroverConfigProviding.h"
#include "ModuleKit/Services/FirstRunProviding.h"
#include "ModuleKit/Services/HNSProviding.h"
#include "ModuleKit/Services/HelpContextProviding.h"
#include "ModuleKit/Services/IPMProviderProtocol.h"
#include "ModuleKit/Services/MainWindowSheetDisplaying.h"
#include "ModuleKit/Services/NotificationDisplaying.h"
#include "ModuleKit/Services/Onboarding.h"
#include "ModuleKit/Services/OneShotOperatorsProviding.h"
#include "ModuleKit/Services/PikeCrossInstalling.h"
#include "ModuleKit/Services/ProductFeaturesRegistrator.h"
#include "ModuleKit/Services/QIRProviding.h"
#include "ModuleKit/Services/ScanProviding.h"
#include "ModuleKit/Services/ServiceNames.h"
#include "ModuleKit/Services/SimulatorProviding.h"
#include "ModuleKit/Services/StatusBarServiceProtocol.h"
#include "ModuleKit/Services/TEVWatching.h"
#include "ModuleKit/Services/TallyReporting.h"
#include "ModuleKit/Services/TaskScheduling.h"
#include "ModuleKit/Services/UserStorageProviding.h"
#include "ModuleKit/Services/VPNSharedFeatureProtocol.h"
#include "ModuleKit/Services/VariantConfigurator.h"
#include "ModuleKit/SharedServices.h"

namespace modulekit {

namespace detail {

template <class P>
std::shared_ptr<P> serviceAdopting(const std::shared_ptr<SharedServicesProtocol>& services, const std::string& name) {
  return services ? services->serviceAs<P>(name) : nullptr;
}

}  // namespace detail

// The service under `ServiceName::AccountProviding` when it adopts `AccountProviding`.
inline std::shared_ptr<AccountProviding> account(SharedServicesProtocol& services) {
  return services.serviceAs<AccountProviding>(ServiceName::AccountProviding);
}
inline std::shared_ptr<AccountProviding> account(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<AccountProviding>(services, ServiceName::AccountProviding);
}

// The service under `ServiceName::AppTerminatingService` when it adopts `AppTerminating`.
inline std::shared_ptr<AppTerminating> appTerminator(SharedServicesProtocol& services) {
  return services.serviceAs<AppTerminating>(ServiceName::AppTerminatingService);
}
inline std::shared_ptr<AppTerminating> appTerminator(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<AppTerminating>(services, ServiceName::AppTerminatingService);
}

// The service under `ServiceName::ApplicationMorphing` when it adopts `ApplicationMorphing`.
inline std::shared_ptr<ApplicationMorphing> appMorphing(SharedServicesProtocol& services) {
  return services.serviceAs<ApplicationMorphing>(ServiceName::ApplicationMorphing);
}
inline std::shared_ptr<ApplicationMorphing> appMorphing(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<ApplicationMorphing>(services, ServiceName::ApplicationMorphing);
}

// The service under `ServiceName::CleanupProvider` when it adopts `CleanupProviding`.
inline std::shared_ptr<CleanupProviding> cleanup(SharedServicesProtocol& services) {
  return services.serviceAs<CleanupProviding>(ServiceName::CleanupProvider);
}
inline std::shared_ptr<CleanupProviding> cleanup(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<CleanupProviding>(services, ServiceName::CleanupProvider);
}

// The service under `ServiceName::CustomURLWatcher` when it adopts `CustomURLWatching`.
inline std::shared_ptr<CustomURLWatching> customURLWatcher(SharedServicesProtocol& services) {
  return services.serviceAs<CustomURLWatching>(ServiceName::CustomURLWatcher);
}
inline std::shared_ptr<CustomURLWatching> customURLWatcher(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<CustomURLWatching>(services, ServiceName::CustomURLWatcher);
}

// The service under `ServiceName::DetectionAlertDisplaying` when it adopts `DetectionAlertDisplaying`.
inline std::shared_ptr<DetectionAlertDisplaying> alertDisplaying(SharedServicesProtocol& services) {
  return services.serviceAs<DetectionAlertDisplaying>(ServiceName::DetectionAlertDisplaying);
}
inline std::shared_ptr<DetectionAlertDisplaying> alertDisplaying(
    const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<DetectionAlertDisplaying>(services, ServiceName::DetectionAlertDisplaying);
}

// The service under `ServiceName::Dock` when it adopts `DockServiceProtocol`.
inline std::shared_ptr<DockServiceProtocol> dock(SharedServicesProtocol& services) {
  return services.serviceAs<DockServiceProtocol>(ServiceName::Dock);
}
inline std::shared_ptr<DockServiceProtocol> dock(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<DockServiceProtocol>(services, ServiceName::Dock);
}

// The service under `ServiceName::FirstRun` when it adopts `FirstRunProviding`.
inline std::shared_ptr<FirstRunProviding> firstRun(SharedServicesProtocol& services) {
  return services.serviceAs<FirstRunProviding>(ServiceName::FirstRun);
}
inline std::shared_ptr<FirstRunProviding> firstRun(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<FirstRunProviding>(services, ServiceName::FirstRun);
}

// The service under `ServiceName::HelpContextProvider` when it adopts `HelpContextProviding`.
inline std::shared_ptr<HelpContextProviding> helpContext(SharedServicesProtocol& services) {
  return services.serviceAs<HelpContextProviding>(ServiceName::HelpContextProvider);
}
inline std::shared_ptr<HelpContextProviding> helpContext(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<HelpContextProviding>(services, ServiceName::HelpContextProvider);
}

// The service under `ServiceName::IPMProvider` when it adopts `IPMProviderProtocol`.
inline std::shared_ptr<IPMProviderProtocol> ipm(SharedServicesProtocol& services) {
  return services.serviceAs<IPMProviderProtocol>(ServiceName::IPMProvider);
}
inline std::shared_ptr<IPMProviderProtocol> ipm(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<IPMProviderProtocol>(services, ServiceName::IPMProvider);
}

// The service under `ServiceName::PikeCrossInstall` when it adopts `PikeCrossInstalling`.
inline std::shared_ptr<PikeCrossInstalling> pikeCrossinstall(SharedServicesProtocol& services) {
  return services.serviceAs<PikeCrossInstalling>(ServiceName::PikeCrossInstall);
}
inline std::shared_ptr<PikeCrossInstalling> pikeCrossinstall(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<PikeCrossInstalling>(services, ServiceName::PikeCrossInstall);
}

// The service under `ServiceName::MainWindowSheetDisplaying` when it adopts `MainWindowSheetDisplaying`.
inline std::shared_ptr<MainWindowSheetDisplaying> mainWindowSheetDisplay(SharedServicesProtocol& services) {
  return services.serviceAs<MainWindowSheetDisplaying>(ServiceName::MainWindowSheetDisplaying);
}
inline std::shared_ptr<MainWindowSheetDisplaying> mainWindowSheetDisplay(
    const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<MainWindowSheetDisplaying>(services, ServiceName::MainWindowSheetDisplaying);
}

// The service under `ServiceName::QIRProviding` when it adopts `QIRProviding`.
inline std::shared_ptr<QIRProviding> qirProvider(SharedServicesProtocol& services) {
  return services.serviceAs<QIRProviding>(ServiceName::QIRProviding);
}
inline std::shared_ptr<QIRProviding> qirProvider(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<QIRProviding>(services, ServiceName::QIRProviding);
}

// The service under `ServiceName::TEVWatching` when it adopts `TEVWatching`.
inline std::shared_ptr<TEVWatching> tev(SharedServicesProtocol& services) {
  return services.serviceAs<TEVWatching>(ServiceName::TEVWatching);
}
inline std::shared_ptr<TEVWatching> tev(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<TEVWatching>(services, ServiceName::TEVWatching);
}

// The service under `ServiceName::NotificationDisplaying` when it adopts `NotificationDisplaying`.
inline std::shared_ptr<NotificationDisplaying> notificationsDisplay(SharedServicesProtocol& services) {
  return services.serviceAs<NotificationDisplaying>(ServiceName::NotificationDisplaying);
}
inline std::shared_ptr<NotificationDisplaying> notificationsDisplay(
    const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<NotificationDisplaying>(services, ServiceName::NotificationDisplaying);
}

// The service under `ServiceName::Onboarding` when it adopts `Onboarding`.
inline std::shared_ptr<Onboarding> onboarding(SharedServicesProtocol& services) {
  return services.serviceAs<Onboarding>(ServiceName::Onboarding);
}
inline std::shared_ptr<Onboarding> onboarding(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<Onboarding>(services, ServiceName::Onboarding);
}

// The service under `ServiceName::OneShotOperatorsProvidingService` when it adopts `OneShotOperatorsProviding`.
inline std::shared_ptr<OneShotOperatorsProviding> oneShotOperatorsProvider(SharedServicesProtocol& services) {
  return services.serviceAs<OneShotOperatorsProviding>(ServiceName::OneShotOperatorsProvidingService);
}
inline std::shared_ptr<OneShotOperatorsProviding> oneShotOperatorsProvider(
    const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<OneShotOperatorsProviding>(services, ServiceName::OneShotOperatorsProvidingService);
}

// The service under `ServiceName::ProductFeatures` when it adopts `ProductFeaturesRegistrator`.
inline std::shared_ptr<ProductFeaturesRegistrator> features(SharedServicesProtocol& services) {
  return services.serviceAs<ProductFeaturesRegistrator>(ServiceName::ProductFeatures);
}
inline std::shared_ptr<ProductFeaturesRegistrator> features(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<ProductFeaturesRegistrator>(services, ServiceName::ProductFeatures);
}

// The service under `ServiceName::ScanProviding` when it adopts `ScanProviding`.
inline std::shared_ptr<ScanProviding> scanProvider(SharedServicesProtocol& services) {
  return services.serviceAs<ScanProviding>(ServiceName::ScanProviding);
}
inline std::shared_ptr<ScanProviding> scanProvider(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<ScanProviding>(services, ServiceName::ScanProviding);
}

// The service under `ServiceName::VPNShared` when it adopts `VPNSharedFeatureProtocol`.
inline std::shared_ptr<VPNSharedFeatureProtocol> vpnShared(SharedServicesProtocol& services) {
  return services.serviceAs<VPNSharedFeatureProtocol>(ServiceName::VPNShared);
}
inline std::shared_ptr<VPNSharedFeatureProtocol> vpnShared(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<VPNSharedFeatureProtocol>(services, ServiceName::VPNShared);
}

// The service under `ServiceName::DroverConfigProviding` when it adopts `DroverConfigProviding`.
inline std::shared_ptr<DroverConfigProviding> drover(SharedServicesProtocol& services) {
  return services.serviceAs<DroverConfigProviding>(ServiceName::DroverConfigProviding);
}
inline std::shared_ptr<DroverConfigProviding> drover(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<DroverConfigProviding>(services, ServiceName::DroverConfigProviding);
}

// The service under `ServiceName::SimulatorProvider` when it adopts `SimulatorProviding`.
inline std::shared_ptr<SimulatorProviding> simulator(SharedServicesProtocol& services) {
  return services.serviceAs<SimulatorProviding>(ServiceName::SimulatorProvider);
}
inline std::shared_ptr<SimulatorProviding> simulator(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<SimulatorProviding>(services, ServiceName::SimulatorProvider);
}

// The service under `ServiceName::StatusBar` when it adopts `StatusBarServiceProtocol`.
inline std::shared_ptr<StatusBarServiceProtocol> statusBar(SharedServicesProtocol& services) {
  return services.serviceAs<StatusBarServiceProtocol>(ServiceName::StatusBar);
}
inline std::shared_ptr<StatusBarServiceProtocol> statusBar(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<StatusBarServiceProtocol>(services, ServiceName::StatusBar);
}

// The service under `ServiceName::taskScheduling` when it adopts `TaskScheduling`.
inline std::shared_ptr<TaskScheduling> taskScheduler(SharedServicesProtocol& services) {
  return services.serviceAs<TaskScheduling>(ServiceName::taskScheduling);
}
inline std::shared_ptr<TaskScheduling> taskScheduler(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<TaskScheduling>(services, ServiceName::taskScheduling);
}

// The service under `ServiceName::UserStorageProviding` when it adopts `UserStorageProviding`.
inline std::shared_ptr<UserStorageProviding> userStorage(SharedServicesProtocol& services) {
  return services.serviceAs<UserStorageProviding>(ServiceName::UserStorageProviding);
}
inline std::shared_ptr<UserStorageProviding> userStorage(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<UserStorageProviding>(services, ServiceName::UserStorageProviding);
}

// The service under `ServiceName::VariantConfigurator` when it adopts `VariantConfigurator`.
inline std::shared_ptr<VariantConfigurator> variantConfigurator(SharedServicesProtocol& services) {
  return services.serviceAs<VariantConfigurator>(ServiceName::VariantConfigurator);
}
inline std::shared_ptr<VariantConfigurator> variantConfigurator(
    const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<VariantConfigurator>(services, ServiceName::VariantConfigurator);
}

// The service under `ServiceName::HNSProviding` when it adopts `HNSProviding`.
inline std::shared_ptr<HNSProviding> hns(SharedServicesProtocol& services) {
  return services.serviceAs<HNSProviding>(ServiceName::HNSProviding);
}
inline std::shared_ptr<HNSProviding> hns(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<HNSProviding>(services, ServiceName::HNSProviding);
}

// The service under `ServiceName::AnalyticsReporting` when it adopts `TallyReporting`.
inline std::shared_ptr<TallyReporting> tally(SharedServicesProtocol& services) {
  return services.serviceAs<TallyReporting>(ServiceName::AnalyticsReporting);
}
inline std::shared_ptr<TallyReporting> tally(const std::shared_ptr<SharedServicesProtocol>& services) {
  return detail::serviceAdopting<TallyReporting>(services, ServiceName::AnalyticsReporting);
}

}  // namespace modulekit
