#pragma once

// The managers the simulated back end hands out. Each serves its area from the back end's state; the
// areas' calls are added with the areas.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/KOAPI/Simulator/SimulatedBackEnd.h"

namespace koapi::simulator {

// What every simulated manager shares: the back end it answers for, held strongly so that a manager
// keeps working for as long as its caller keeps it. Usable from any thread.
class SimulatedManagerBase : public virtual foundation::Object {
 public:
  explicit SimulatedManagerBase(std::shared_ptr<SimulatedBackEnd> backEnd) : backEnd_(std::move(backEnd)) {}
  const std::shared_ptr<SimulatedBackEnd>& backEnd() const { return backEnd_; }

 private:
  std::shared_ptr<SimulatedBackEnd> backEnd_;
};

// Hands each change notification of an area to the back end's notification thread.
std::function<void(const std::string& name, foundation::UserInfo userInfo)> posterFor(
    const std::shared_ptr<SimulatedBackEnd>& backEnd);

// The details of a call that takes a list: its entries joined by ", ".
std::string describeList(const std::vector<std::string>& entries);

// The simulated configuration manager; usable from any thread. Its calls are received calls of their own
// names ("getShieldsConfigFor", "setWithShieldsConfig", "addWithSmartVPNCustomDomain",
// "removeWithSmartVPNCustomDomain", and those of the other areas below), so a test can make each fail or
// answer empty; an empty answer to a write changes nothing and posts nothing. Writes merge into the back
// end's `shields()` (the ransomware shield's configuration too), `privacyConsent()` or `virusScans()` and
// post the changed area's notifications from the back end's notification thread. The virus-scan calls
// record their scope's raw value in their details ("scope 1", then the list).
class SimulatedConfigManager : public KOAPIConfigManagerProtocol, public SimulatedManagerBase {
 public:
  using SimulatedManagerBase::SimulatedManagerBase;

  std::shared_ptr<KOAPIShieldsConfigProtocol> getShieldsConfigFor(KOAPIShieldsConfigReadRequest request) override;
  void setWithShieldsConfig(const std::shared_ptr<KOAPIShieldsConfigProtocol>& config) override;
  void addWithSmartVPNCustomDomain(const std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>& customDomain,
                                   const std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>& replacing) override;
  void removeWithSmartVPNCustomDomain(const std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>& customDomain) override;

  std::shared_ptr<KOAPIRansomwareShieldConfigurationProtocol> getRansomwareShieldConfiguration() override;
  void setWithRansomwareShieldConfig(
      const std::shared_ptr<KOAPIRansomwareShieldConfigurationProtocol>& config) override;

  std::shared_ptr<KOAPIGDPRConfigurationProtocol> getGDPRConfiguration() override;
  void setWithGdprConfig(const std::shared_ptr<KOAPIGDPRConfigurationProtocol>& config) override;

  std::shared_ptr<KOAPIVirusScansConfigurationProtocol> getVirusScansConfig() override;
  void setWithVirusScansConfig(const std::shared_ptr<KOAPIVirusScansConfigurationProtocol>& config,
                               KOAPIVirusScansConfigurationScope scope) override;
  void addWithVirusScanExceptions(const std::vector<std::string>& exceptions,
                                  KOAPIVirusScansConfigurationScope scope) override;
  void removeWithVirusScanExceptions(const std::vector<std::string>& exceptions,
                                     KOAPIVirusScansConfigurationScope scope) override;
};

// The simulated ransomware-protection manager; usable from any thread. Its calls are received calls of
// their own names, the lists (and the category's raw value) in their details; the writes change the back
// end's `ransomware()` and post the new rules. `getExtensionsForCategory` answers an empty list when a
// test makes it fail or answer empty.
class SimulatedRansomwareManager : public KOAPIRansomwareManagerProtocol, public SimulatedManagerBase {
 public:
  using SimulatedManagerBase::SimulatedManagerBase;

  std::shared_ptr<KOAPIRansomwareShieldRulesProtocol> getRules() override;
  std::vector<std::string> getExtensionsForCategory(KOAPIRansomwareExtensionCategories category) override;
  void addWithProtectedDirectories(const std::vector<std::string>& directories) override;
  void removeWithProtectedDirectories(const std::vector<std::string>& directories) override;
  void addWithProtectedExtensions(const std::vector<std::string>& extensions) override;
  void removeWithProtectedExtensions(const std::vector<std::string>& extensions) override;
  void addWithTrustedApplications(const std::vector<std::string>& applications) override;
  void removeWithTrustedApplications(const std::vector<std::string>& applications) override;
};

// The simulated virus-scan manager; usable from any thread. It serves the back end's `chest()`
// (SimulatedVirusScan.h); each call is a received call of its own name, so a test can make it fail or
// answer empty. Actions run and report on the back end's quarantine thread, one action at a time: each
// detection is a received call "processDetection" (an injected error becomes that detection's error),
// and when the quarantine changed, "KOAPIChestChangedNotification" is delivered before the final report.
// Submissions answer later on that thread ("virusLabCompletion" can be made to fail).
class SimulatedVirusScanManager : public KOAPIVirusScanManagerProtocol, public SimulatedManagerBase {
 public:
  using SimulatedManagerBase::SimulatedManagerBase;

  std::optional<std::vector<std::shared_ptr<KOAPIVirusScanDetectionProtocol>>> getAllDetectionsInChest() override;
  std::optional<foundation::Number> getNumberOfItemsInChest() override;
  void performWithAction(KOAPIDetectionActions action,
                         std::vector<std::shared_ptr<KOAPIVirusScanDetectionProtocol>> onDetections,
                         std::shared_ptr<KOAPIVirusDetectionRestoreOptionsProtocol> options,
                         foundation::UUID operationId, ActionCompletion completion) override;
  void cancelWithAction(foundation::UUID operationId) override;
  void sendToVirusLabAs(KOAPIDetectionSubmitTypes type, std::shared_ptr<KOAPIVirusScanDetectionProtocol> detection,
                        const std::string& withDescription, SubmitCompletion completion) override;
  void insertIntoChest(const std::string& path, const std::string& withVirusName,
                       std::shared_ptr<foundation::Object> securityContext, std::optional<std::string> comment,
                       bool keepOriginal, KOAPIEventLog::ActionSource source) override;
};

// The simulated event-log manager; usable from any thread. It serves the back end's `eventLog()`
// (SimulatedEventLog.h); each call is a received call of its own name. Completions come on the back
// end's event-log thread; an injected error or empty answer reaches the completion as such.
class SimulatedEventLogManager : public KOAPIEventLogManagerProtocol, public SimulatedManagerBase {
 public:
  using SimulatedManagerBase::SimulatedManagerBase;

  void loadEventsDataWithQuery(std::shared_ptr<KOAPIEventLogEventQuerySpecProtocol> query,
                               EventsCompletion completion) override;
  void countEventsDataWithQuery(std::shared_ptr<KOAPIEventLogEventQuerySpecProtocol> query,
                                CountCompletion completion) override;
  void loadActivityDataWithFrame(std::shared_ptr<KOAPIEventLogActivityFrameSpecProtocol> frame, KOAPIRange range,
                                 ActivityCompletion completion) override;
  void reportActivity(std::shared_ptr<KOAPIEventLogActivityReportProtocol> report) override;
};

// The simulated update manager; usable from any thread. `start` is the received call "start" with the
// types' raw value in its details; it updates nothing.
class SimulatedUpdateManager : public KOAPIUpdateManagerProtocol, public SimulatedManagerBase {
 public:
  using SimulatedManagerBase::SimulatedManagerBase;

  void start(KOAPIUpdateTypes types) override;
};

// The simulated authorisation object; usable from any thread. Its calls are received calls of their own
// names and change the back end's `authorization()`; a test makes one fail (code 9 for a prompt the user
// cancelled) with `failNextCall`.
class SimulatedXpcAuthenticator : public KOAPIXpcAuthenticatorProtocol, public SimulatedManagerBase {
 public:
  using SimulatedManagerBase::SimulatedManagerBase;

  void lockPreferences() override;
  void unlockFixAllRight() override;
  void lockFixAllRight() override;
};

}  // namespace koapi::simulator
