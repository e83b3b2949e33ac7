#pragma once

// An in-memory back end behind `KOAPIFactory`, for tests and the example host: it records the calls it
// receives, answers them from state it keeps in memory, lets a test script its next answers, writes log
// lines to the installed sink and posts its change notifications from a thread of its own.

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/AnyHashable.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/KOAPI/KOAPIFactory.h"
#include "Platform/KOAPI/Simulator/SimulatedEventLog.h"
#include "Platform/KOAPI/Simulator/SimulatedVirusScan.h"

namespace koapi::simulator {

class SimulatedShields;
class SimulatedRansomware;
class SimulatedPrivacyConsent;
class SimulatedVirusScans;
class SimulatedAuthorization;

// One call the simulated back end received, in the words of its manager: the call's name and, where
// the call takes arguments, a short text of them.
struct ReceivedCall {
  std::string name;
  std::string details;

  friend bool operator==(const ReceivedCall&, const ReceivedCall&) = default;
};

// How a manager is to answer a call once the back end has received it.
struct CallOutcome {
  // The error the call fails with; absent for a call that goes through.
  std::optional<foundation::NSError> error;
  // True when the call is to answer nothing (no object, an empty list) instead of its normal answer.
  bool empty = false;
};

// The simulated back end; usable from any thread. Its state sits behind one mutex that no call-out
// (log sink, notification observer) ever runs under.
class SimulatedBackEnd : public KOAPIFactory, public std::enable_shared_from_this<SimulatedBackEnd> {
 public:
  // Name of the serial queue on which the back end posts its notifications.
  static constexpr const char* kNotificationQueueLabel = "koapi.simulator.notifications";
  // Severity of the line logged for every received call, unless `setCallLogSeverity` chooses another.
  static constexpr KOAPILogSeverity kDefaultCallLogSeverity = KOAPILogSeverity::debug;

  // A back end posting on `center` (the default notification centre when null).
  [[nodiscard]] static std::shared_ptr<SimulatedBackEnd> create(
      std::shared_ptr<foundation::NotificationCenter> center = nullptr);
  // Creates a back end posting on the default centre and installs it as the process's shared factory.
  static std::shared_ptr<SimulatedBackEnd> install();

  ~SimulatedBackEnd() override;
  SimulatedBackEnd(const SimulatedBackEnd&) = delete;
  SimulatedBackEnd& operator=(const SimulatedBackEnd&) = delete;

  // --- Scripting the next answers -----------------------------------------------------------------
  // The next call named `name` fails with `error`. Injections for one name are used in the order they
  // were made, one per call; a call with nothing injected goes through.
  void failNextCall(const std::string& name, foundation::NSError error);
  // The next call named `name` answers empty.
  void answerNextCallEmpty(const std::string& name);
  // Forgets every injected answer not used yet.
  void clearInjectedAnswers();

  // --- What the back end received ------------------------------------------------------------------
  std::vector<ReceivedCall> receivedCalls() const;
  std::size_t callCount(const std::string& name) const;
  void clearReceivedCalls();

  // --- Log lines -----------------------------------------------------------------------------------
  // Every received call writes "Received call <name>" (and its details) to the installed log sink at
  // this severity; absent writes nothing.
  void setCallLogSeverity(std::optional<KOAPILogSeverity> severity);

  // --- Notifications -------------------------------------------------------------------------------
  // Posts a change notification with no sender, asynchronously, from the back end's notification
  // thread; notifications are delivered in the order they were posted.
  void postNotification(const std::string& name, std::optional<foundation::UserInfo> userInfo = std::nullopt);
  // Blocks until every notification posted before the call has been delivered. Not to be called from an
  // observer of those notifications.
  void waitForPostedNotifications() const;
  // True on the thread that delivers the back end's notifications.
  bool isNotificationThread() const;

  // --- State of the areas ----------------------------------------------------------------------------
  // The shield configurations; a test may change or forget shields through it directly (that posts
  // through `postNotification` like a write).
  SimulatedShields& shields() const { return *shields_; }
  // The ransomware rules and extension categories (the ransomware shield's configuration is with
  // `shields()`), the privacy consent, the virus-scan settings and the authorisation state. A test may
  // set categories or read the state directly.
  SimulatedRansomware& ransomware() const { return *ransomware_; }
  SimulatedPrivacyConsent& privacyConsent() const { return *privacyConsent_; }
  SimulatedVirusScans& virusScans() const { return *virusScans_; }
  SimulatedAuthorization& authorization() const { return *authorization_; }
  // The quarantine; a test fills it directly.
  SimulatedChest& chest() const { return *chest_; }
  // The event log and the activity it counts; a test fills them directly.
  SimulatedEventLog& eventLog() const { return *eventLog_; }

  // --- For the areas' managers ---------------------------------------------------------------------
  // Records the call, logs it and takes the answer injected for it.
  CallOutcome takeCall(const std::string& name, const std::string& details = {});
  // `takeCall` for a blocking call: throws the injected error; answers true when the call is to answer
  // empty.
  bool receiveCall(const std::string& name, const std::string& details = {});
  // Runs `f` with the back end's state locked; `f` must not call out (no logging, no posting).
  template <class F>
  decltype(auto) withLock(F&& f) const {
    std::lock_guard lock(mutex_);
    return f();
  }

  // --- KOAPIFactory --------------------------------------------------------------------------------
  // Each creation is a received call of its own name ("createConfig", ...); an injected failure or
  // empty answer makes it answer null.
  std::shared_ptr<KOAPIConfigManagerProtocol> createConfig() override;
  std::shared_ptr<KOAPIRansomwareManagerProtocol> createRansomwareManager() override;
  std::shared_ptr<KOAPIVirusScanManagerProtocol> createVSManager() override;
  std::shared_ptr<KOAPIEventLogManagerProtocol> createEventLogManager() override;
  std::shared_ptr<KOAPIUpdateManagerProtocol> createUpdateManager() override;
  std::shared_ptr<KOAPIXpcAuthenticatorProtocol> createXpcAuthenticator() override;

 private:
  explicit SimulatedBackEnd(std::shared_ptr<foundation::NotificationCenter> center);

  // True when a creation call may answer a manager.
  bool mayCreate(const char* name);

  const std::shared_ptr<foundation::NotificationCenter> center_;
  const std::shared_ptr<dispatch::DispatchQueue> notificationQueue_;
  const std::shared_ptr<SimulatedShields> shields_;
  const std::shared_ptr<SimulatedRansomware> ransomware_;
  const std::shared_ptr<SimulatedPrivacyConsent> privacyConsent_;
  const std::shared_ptr<SimulatedVirusScans> virusScans_;
  const std::shared_ptr<SimulatedAuthorization> authorization_;
  const std::shared_ptr<SimulatedChest> chest_ = std::make_shared<SimulatedChest>();
  const std::shared_ptr<SimulatedEventLog> eventLog_ = std::make_shared<SimulatedEventLog>();

  mutable std::mutex mutex_;
  std::vector<ReceivedCall> receivedCalls_;
  std::map<std::string, std::deque<CallOutcome>> injectedAnswers_;
  std::optional<KOAPILogSeverity> callLogSeverity_ = kDefaultCallLogSeverity;
};

}  // namespace koapi::simulator
