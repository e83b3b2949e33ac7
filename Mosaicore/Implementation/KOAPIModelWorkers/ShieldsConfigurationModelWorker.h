#pragma once

// The model of the protection shields' settings: one observable per shield, following the back end's
// change notifications, and writes of a changed configuration off the main thread. The write-side
// records nested in it are defined in ShieldConfigurationRecords.h.

#include <memory>

#include "Mosaicore/Implementation/KOAPIModelWorkers/ModelWorkerSupport.h"
#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/KOAPI/KOAPIConfigManagerProtocol.h"
#include "Platform/KOAPI/KOAPINotifications.h"
#include "Platform/KOAPI/KOAPIShieldsConfiguration.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// The shields, in the order the worker always goes through them: observable, protocol of its objects,
// request member, member of the back end's reply and change notification.
#define MOSAICORE_SHIELD_ROWS(R)                                                                                   \
  R(fileShieldConfiguration, KOAPIFileShieldConfigurationProtocol, fileShield, fileShieldConfig,                   \
    KOAPIFileShieldConfigChangedNotification)                                                                      \
  R(webShieldConfiguration, KOAPIWebShieldConfigurationProtocol, webShield, webShieldConfig,                       \
    KOAPIWebShieldConfigChangedNotification)                                                                       \
  R(mailShieldConfiguration, KOAPIMailShieldConfigurationProtocol, mailShield, mailShieldConfig,                   \
    KOAPIMailShieldConfigChangedNotification)                                                                      \
  R(ransomwareShieldConfiguration, KOAPIRansomwareShieldConfigurationProtocol, ransomware, ransomwareShieldConfig, \
    KOAPIRansomwareShieldConfigChangedNotification)                                                                \
  R(secureDNSConfiguration, KOAPISecureDNSConfigurationProtocol, secureDNS, secureDNSConfig,                       \
    KOAPISecureDNSConfigChangedNotification)                                                                       \
  R(shadeveilConfiguration, KOAPIShadeveilConfigurationProtocol, shadeveil, shadeveilConfig,                       \
    KOAPIShadeveilConfigChangedNotification)                                                                       \
  R(smartVPNConfiguration, KOAPISmartVPNConfigurationProtocol, smartVPN, smartVPNConfig,                           \
    KOAPISmartVPNConfigChangedNotification)                                                                        \
  R(firewallConfiguration, KOAPIFirewallConfigurationProtocol, firewall, firewallConfig,                           \
    KOAPIFirewallConfigChangedNotification)                                                                        \
  R(usbProtectionConfiguration, KOAPIUsbProtectionConfigurationProtocol, usbProtection, usbProtectionConfig,       \
    KOAPIUsbProtectionConfigChangedNotification)                                                                   \
  R(intrusionPreventionConfiguration, KOAPIIntrusionPreventionConfigurationProtocol, intrusionPrevention,          \
    intrusionPreventionConfig, KOAPIIntrusionPreventionConfigChangedNotification)                                  \
  R(remoteAccessShieldConfiguration, KOAPIRemoteAccessShieldConfigurationProtocol, remoteAccessShield,             \
    remoteAccessShieldConfig, KOAPIRemoteAccessShieldConfigChangedNotification)                                    \
  R(downloadProtectionConfiguration, KOAPIDownloadProtectionConfigurationProtocol, downloadProtection,             \
    downloadProtectionConfig, KOAPIDownloadProtectionConfigurationChangedNotification)                             \
  R(vpnKillSwitchConfiguration, KOAPIVPNKillSwitchConfigurationProtocol, vpnKillSwitch, vpnKillSwitchConfig,       \
    KOAPIVPNKillSwitchConfigurationChangedNotification)

// A published shield configuration: the back end's object, or null.
template <class P>
using ShieldObservable = std::shared_ptr<toolkit::RxObservable<std::shared_ptr<P>>>;

// What the host sees of the shields model. Thread rules are those of `ShieldsConfigurationModelWorker`.
class ShieldsConfigurationModelWorkerProtocol : public virtual foundation::Object {
 public:
#define MOSAICORE_DECLARE_SHIELD_OBSERVABLE(observable, Protocol, request, reply, notification) \
  virtual const ShieldObservable<koapi::Protocol>& observable() const = 0;
  MOSAICORE_SHIELD_ROWS(MOSAICORE_DECLARE_SHIELD_OBSERVABLE)
#undef MOSAICORE_DECLARE_SHIELD_OBSERVABLE

  virtual std::shared_ptr<koapi::KOAPIShieldsConfigProtocol> getConfiguration(
      koapi::KOAPIShieldsConfigReadRequest request) = 0;
  virtual WritePromise setConfiguration(std::shared_ptr<koapi::KOAPIShieldsConfigProtocol> configuration,
                                        bool ignoreAuthCanceled) = 0;
};

// The shields model. Its observables may be read and subscribed to from any thread; after construction
// they change on the main thread only (notifications are taken on the posting thread and handled on the
// main queue, and `reloadData` re-reads there). Construction and `getConfiguration` block the calling thread for the
// back-end read; writes run one at a time on this instance's serial queue "config" and settle on the
// main queue. Made with `create`; the notification observers hold it weakly, the main-queue blocks they
// submit strongly.
class ShieldsConfigurationModelWorker final : public ShieldsConfigurationModelWorkerProtocol,
                                              public std::enable_shared_from_this<ShieldsConfigurationModelWorker> {
 public:
  // The write-side records (ShieldConfigurationRecords.h).
  class FileShieldConfig;
  class WebShieldConfig;
  class MailShieldConfig;
  class RansomwareConfiguration;
  class SecureDNSConfig;
  class ShadeveilConfig;
  class SmartVPNConfig;
  class FirewallSmartConfig;
  class FirewallConfig;
  class USBProtectionConfig;
  class IntrusionPreventionConfig;
  class RemoteAccessShieldConfig;
  class DownloadProtectionConfig;
  class VPNKillSwitchActivationSettings;
  class VPNKillSwitchConfig;
  class Config;

  // A worker for the requested shields. Asks `factory` for its own configuration manager (the process
  // stops without one). Unless one-shot, it registers its observers (the requested shields' change
  // notifications, then the services status) and then reads every requested shield into the
  // observables, before returning; a one-shot worker reads and observes nothing until `reloadData`.
  [[nodiscard]] static std::shared_ptr<ShieldsConfigurationModelWorker> create(
      koapi::KOAPIShieldsConfigReadRequest shields, ModelWorkerStart start,
      const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance());
  [[nodiscard]] static std::shared_ptr<ShieldsConfigurationModelWorker> create(
      koapi::KOAPIShieldsConfigReadRequest shields, bool oneShot,
      const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance()) {
    return create(shields, modelWorkerStart(oneShot), factory);
  }
  ~ShieldsConfigurationModelWorker() override;
  ShieldsConfigurationModelWorker(const ShieldsConfigurationModelWorker&) = delete;
  ShieldsConfigurationModelWorker& operator=(const ShieldsConfigurationModelWorker&) = delete;

#define MOSAICORE_SHIELD_OBSERVABLE_ACCESSOR(field, Protocol, request, reply, notification) \
  const ShieldObservable<koapi::Protocol>& field() const override { return field##_.observable(); }
  MOSAICORE_SHIELD_ROWS(MOSAICORE_SHIELD_OBSERVABLE_ACCESSOR)
#undef MOSAICORE_SHIELD_OBSERVABLE_ACCESSOR

  // Reads the requested shields again on the main queue, later; the submitted block keeps the worker
  // alive until it has run. Callable from any thread.
  void reloadData();

  // The back end's configurations of `request`, read on the calling thread. Throws the back end's error
  // unchanged, and `operationFailed` of `KOErrorDomain` for an empty answer.
  std::shared_ptr<koapi::KOAPIShieldsConfigProtocol> getConfiguration(
      koapi::KOAPIShieldsConfigReadRequest request) override;
  // Hands `configuration` as it is to the back end on `syncQueue` when the promise runs (once per run);
  // the back end applies the members that are set. Settles on the main queue with success, the back
  // end's error, or success for code 9 when `ignoreAuthCanceled`. The observables change only when the
  // back end's notification arrives. Callable from any thread.
  WritePromise setConfiguration(std::shared_ptr<koapi::KOAPIShieldsConfigProtocol> configuration,
                                bool ignoreAuthCanceled) override;

  // For the per-shield workers.
  const std::shared_ptr<koapi::KOAPIConfigManagerProtocol>& configManager() const { return configManager_; }
  const std::shared_ptr<dispatch::DispatchQueue>& syncQueue() const { return syncQueue_; }
  const std::shared_ptr<ExceptionSafeLogger>& logger() const { return lifecycle_.logger(); }
  koapi::KOAPIShieldsConfigReadRequest shields() const { return shields_; }

 private:
  ShieldsConfigurationModelWorker(koapi::KOAPIShieldsConfigReadRequest shields,
                                  const std::shared_ptr<koapi::KOAPIFactory>& factory);

  // The read of the requested shields into all thirteen observables (none where the reply has none, and
  // everywhere after a failure, which is logged). Never throws.
  void initialize();
  void registerObservers();
  // The notifications' handlers, on the posting thread: one per shield, and the services status.
#define MOSAICORE_SHIELD_HANDLER(observable, Protocol, request, reply, notification) \
  void observable##DidChange(const foundation::Notification& notification);
  MOSAICORE_SHIELD_ROWS(MOSAICORE_SHIELD_HANDLER)
#undef MOSAICORE_SHIELD_HANDLER
  void servicesStatusDidChange(const foundation::Notification& notification);

  ModelGenerations generations_;
#define MOSAICORE_SHIELD_OBSERVABLE_FIELD(observable, Protocol, request, reply, notification) \
  GenerationalObservable<std::shared_ptr<koapi::Protocol>> observable##_{generations_, nullptr};
  MOSAICORE_SHIELD_ROWS(MOSAICORE_SHIELD_OBSERVABLE_FIELD)
#undef MOSAICORE_SHIELD_OBSERVABLE_FIELD
  const std::shared_ptr<koapi::KOAPIConfigManagerProtocol> configManager_;
  const std::shared_ptr<dispatch::DispatchQueue> syncQueue_;
  const koapi::KOAPIShieldsConfigReadRequest shields_;
  ModelLifecycle lifecycle_;  // last: its observers end first
};

}  // namespace mosaicore
