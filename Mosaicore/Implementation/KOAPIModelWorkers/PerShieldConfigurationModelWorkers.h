#pragma once

// One shield's part of the shields model: each worker owns a `ShieldsConfigurationModelWorker` built for
// its shield alone, publishes that shield's observable, reads it synchronously and writes a configuration
// of that shield alone. The firewall's worker, with the firewall-rules notification, is in
// FirewallConfigurationModelWorker.h.

#include <memory>
#include <string>

#include "Mosaicore/Implementation/KOAPIModelWorkers/ModelWorkerSupport.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldConfigurationRecords.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldsConfigurationModelWorker.h"
#include "Mosaicore/Implementation/KOErrorCodes.h"
#include "Platform/KOAPI/KOAPINotifications.h"

namespace mosaicore {

namespace detail {

// What a per-shield worker is built from: the shield's protocol, its request member, the internal
// model's observable, the reply's member and the `Config` member through which it writes.
#define MOSAICORE_DEFINE_SHIELD_ROW(Row, ProtocolName, requestMember, observableMember, ConfigMember, configMember) \
  struct Row {                                                                                                      \
    using Protocol = koapi::ProtocolName;                                                                           \
    static constexpr koapi::KOAPIShieldsConfigReadRequest request =                                                 \
        koapi::KOAPIShieldsConfigReadRequest::requestMember;                                                        \
    static const ShieldObservable<Protocol>& observable(const ShieldsConfigurationModelWorker& model) {             \
      return model.observableMember();                                                                              \
    }                                                                                                               \
    static std::shared_ptr<Protocol> reply(const koapi::KOAPIShieldsConfigProtocol& config) {                       \
      return config.configMember();                                                                                 \
    }                                                                                                               \
    static void setMember(ShieldsConfigurationModelWorker::Config& config, std::shared_ptr<Protocol> value) {       \
      config.set##ConfigMember(std::move(value));                                                                   \
    }                                                                                                               \
  };
MOSAICORE_DEFINE_SHIELD_ROW(WebShieldRow, KOAPIWebShieldConfigurationProtocol, webShield, webShieldConfiguration,
                            WebShieldConfig, webShieldConfig)
MOSAICORE_DEFINE_SHIELD_ROW(FileShieldRow, KOAPIFileShieldConfigurationProtocol, fileShield, fileShieldConfiguration,
                            FileShieldConfig, fileShieldConfig)
MOSAICORE_DEFINE_SHIELD_ROW(MailShieldRow, KOAPIMailShieldConfigurationProtocol, mailShield, mailShieldConfiguration,
                            MailShieldConfig, mailShieldConfig)
MOSAICORE_DEFINE_SHIELD_ROW(SecureDNSRow, KOAPISecureDNSConfigurationProtocol, secureDNS, secureDNSConfiguration,
                            SecureDNSConfig, secureDNSConfig)
MOSAICORE_DEFINE_SHIELD_ROW(ShadeveilRow, KOAPIShadeveilConfigurationProtocol, shadeveil, shadeveilConfiguration,
                            ShadeveilConfig, shadeveilConfig)
MOSAICORE_DEFINE_SHIELD_ROW(SmartVPNRow, KOAPISmartVPNConfigurationProtocol, smartVPN, smartVPNConfiguration,
                            SmartVPNConfig, smartVPNConfig)
MOSAICORE_DEFINE_SHIELD_ROW(USBShieldRow, KOAPIUsbProtectionConfigurationProtocol, usbProtection,
                            usbProtectionConfiguration, UsbProtectionConfig, usbProtectionConfig)
MOSAICORE_DEFINE_SHIELD_ROW(FirewallRow, KOAPIFirewallConfigurationProtocol, firewall, firewallConfiguration,
                            FirewallConfig, firewallConfig)
#undef MOSAICORE_DEFINE_SHIELD_ROW

// The common part of the per-shield workers. Thread rules are those of the internal model: the
// observable changes on the main thread, `getConfiguration` blocks the caller, writes run on the internal
// model's queue "config" and settle on the main queue.
template <class Row>
class SingleShieldConfigurationModelWorker {
 public:
  using Protocol = typename Row::Protocol;

  // The internal model's observable of the shield; the same object on every call.
  const ShieldObservable<Protocol>& configuration() const { return Row::observable(*internalModel_); }

  // The shield's configuration, read on the calling thread. Throws the back end's error unchanged, and
  // `operationFailed` of `KOErrorDomain` when the reply is empty or lacks the shield.
  std::shared_ptr<Protocol> getConfiguration() const {
    auto reply = internalModel_->getConfiguration(Row::request);
    return requireReply(Row::reply(*reply));
  }

  // Writes `configuration` as the shield's change alone: a `Config` with that one member set. The
  // promise holds the internal model's queue and manager, not this worker.
  WritePromise setConfiguration(std::shared_ptr<Protocol> configuration, bool ignoreAuthCanceled) const {
    auto config = std::make_shared<ShieldsConfigurationModelWorker::Config>();
    Row::setMember(*config, std::move(configuration));
    return makeWritePromise(internalModel_->syncQueue(), authCanceledHandling(ignoreAuthCanceled),
                            [manager = internalModel_->configManager(),
                             config = std::shared_ptr<koapi::KOAPIShieldsConfigProtocol>(std::move(config))] {
                              manager->setWithShieldsConfig(config);
                            });
  }

  // The shields model this worker owns, built for this shield alone.
  const std::shared_ptr<ShieldsConfigurationModelWorker>& internalModel() const { return internalModel_; }

 protected:
  SingleShieldConfigurationModelWorker(ModelWorkerStart start, const std::shared_ptr<koapi::KOAPIFactory>& factory)
      : internalModel_(ShieldsConfigurationModelWorker::create(Row::request, start, factory)) {}

  // A write of the model-worker pattern on the internal model's queue, calling `call` with its manager.
  template <class Call>
  WritePromise write(bool ignoreAuthCanceled, Call call) const {
    return makeWritePromise(internalModel_->syncQueue(), authCanceledHandling(ignoreAuthCanceled),
                            [manager = internalModel_->configManager(), call = std::move(call)] { call(*manager); });
  }

 private:
  const std::shared_ptr<ShieldsConfigurationModelWorker> internalModel_;
};

}  // namespace detail

// A per-shield worker with its change notification's name, created once on first use. Made with
// `create(start)` (or `create(oneShot)`): a following worker's internal model reads the shield and follows
// its change notification and the services status; a one-shot one does neither and the observable stays
// empty. The internal model's manager comes from `factory`, by default the process's shared one.
#define MOSAICORE_DECLARE_SHIELD_WORKER(Worker, Row)                                                                 \
  class Worker final : public detail::SingleShieldConfigurationModelWorker<detail::Row> {                            \
   public:                                                                                                           \
    [[nodiscard]] static std::shared_ptr<Worker> create(                                                             \
        ModelWorkerStart start,                                                                                      \
        const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance()) {               \
      return std::shared_ptr<Worker>(new Worker(start, factory));                                                    \
    }                                                                                                                \
    [[nodiscard]] static std::shared_ptr<Worker> create(                                                             \
        bool oneShot, const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance()) { \
      return create(modelWorkerStart(oneShot), factory);                                                             \
    }                                                                                                                \
    static const std::string& ConfigChangedNotification();                                                           \
                                                                                                                     \
   private:                                                                                                          \
    using SingleShieldConfigurationModelWorker::SingleShieldConfigurationModelWorker;                                \
  };
MOSAICORE_DECLARE_SHIELD_WORKER(WebShieldConfigurationModelWorker, WebShieldRow)
MOSAICORE_DECLARE_SHIELD_WORKER(FileShieldConfigurationModelWorker, FileShieldRow)
MOSAICORE_DECLARE_SHIELD_WORKER(MailShieldConfigurationModelWorker, MailShieldRow)
MOSAICORE_DECLARE_SHIELD_WORKER(SecureDNSConfigurationModelWorker, SecureDNSRow)
MOSAICORE_DECLARE_SHIELD_WORKER(ShadeveilConfigurationModelWorker, ShadeveilRow)
MOSAICORE_DECLARE_SHIELD_WORKER(USBShieldConfigurationModelWorker, USBShieldRow)
#undef MOSAICORE_DECLARE_SHIELD_WORKER

// What the host sees of the smart-VPN worker.
class SmartVPNConfigurationModelWorkerProtocol : public virtual foundation::Object {
 public:
  virtual const ShieldObservable<koapi::KOAPISmartVPNConfigurationProtocol>& configuration() const = 0;
  virtual std::shared_ptr<koapi::KOAPISmartVPNConfigurationProtocol> getConfiguration() const = 0;
  virtual WritePromise setConfiguration(std::shared_ptr<koapi::KOAPISmartVPNConfigurationProtocol> configuration,
                                        bool ignoreAuthCanceled) const = 0;
  virtual WritePromise add(std::shared_ptr<koapi::KOAPISmartVPNCustomDomainProtocol> customDomain,
                           std::shared_ptr<koapi::KOAPISmartVPNCustomDomainProtocol> replacing,
                           bool ignoreAuthCanceled) const = 0;
  virtual WritePromise remove(std::shared_ptr<koapi::KOAPISmartVPNCustomDomainProtocol> customDomain,
                              bool ignoreAuthCanceled) const = 0;
};

// The smart VPN's worker, with the two writes of its custom domains (run in order with its other writes
// on the internal model's queue).
class SmartVPNConfigurationModelWorker final
    : public SmartVPNConfigurationModelWorkerProtocol,
      public detail::SingleShieldConfigurationModelWorker<detail::SmartVPNRow> {
  using Base = detail::SingleShieldConfigurationModelWorker<detail::SmartVPNRow>;

 public:
  [[nodiscard]] static std::shared_ptr<SmartVPNConfigurationModelWorker> create(
      ModelWorkerStart start,
      const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance()) {
    return std::shared_ptr<SmartVPNConfigurationModelWorker>(new SmartVPNConfigurationModelWorker(start, factory));
  }
  [[nodiscard]] static std::shared_ptr<SmartVPNConfigurationModelWorker> create(
      bool oneShot, const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance()) {
    return create(modelWorkerStart(oneShot), factory);
  }
  static const std::string& ConfigChangedNotification();

  const ShieldObservable<koapi::KOAPISmartVPNConfigurationProtocol>& configuration() const override {
    return Base::configuration();
  }
  std::shared_ptr<koapi::KOAPISmartVPNConfigurationProtocol> getConfiguration() const override {
    return Base::getConfiguration();
  }
  WritePromise setConfiguration(std::shared_ptr<koapi::KOAPISmartVPNConfigurationProtocol> configuration,
                                bool ignoreAuthCanceled) const override {
    return Base::setConfiguration(std::move(configuration), ignoreAuthCanceled);
  }
  // Adds `customDomain`, in place of `replacing` when that is given (null: a plain addition).
  WritePromise add(std::shared_ptr<koapi::KOAPISmartVPNCustomDomainProtocol> customDomain,
                   std::shared_ptr<koapi::KOAPISmartVPNCustomDomainProtocol> replacing,
                   bool ignoreAuthCanceled) const override;
  WritePromise remove(std::shared_ptr<koapi::KOAPISmartVPNCustomDomainProtocol> customDomain,
                      bool ignoreAuthCanceled) const override;

 private:
  SmartVPNConfigurationModelWorker(ModelWorkerStart start, const std::shared_ptr<koapi::KOAPIFactory>& factory)
      : Base(start, factory) {}
};

}  // namespace mosaicore
