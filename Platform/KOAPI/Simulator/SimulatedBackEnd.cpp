#include "Platform/KOAPI/Simulator/SimulatedBackEnd.h"

#include <algorithm>
#include <utility>

#include "Platform/KOAPI/Simulator/SimulatedManagers.h"
#include "Platform/KOAPI/Simulator/SimulatedSettings.h"
#include "Platform/KOAPI/Simulator/SimulatedShields.h"

namespace koapi::simulator {

std::shared_ptr<SimulatedBackEnd> SimulatedBackEnd::create(std::shared_ptr<foundation::NotificationCenter> center) {
  if (!center) center = foundation::NotificationCenter::defaultCenter();
  return std::shared_ptr<SimulatedBackEnd>(new SimulatedBackEnd(std::move(center)));
}

std::shared_ptr<SimulatedBackEnd> SimulatedBackEnd::install() {
  auto backEnd = create();
  KOAPIFactory::setSharedInstance(backEnd);
  return backEnd;
}

SimulatedBackEnd::SimulatedBackEnd(std::shared_ptr<foundation::NotificationCenter> center)
    : center_(std::move(center)),
      notificationQueue_(dispatch::DispatchQueue::create(kNotificationQueueLabel)),
      shields_(std::make_shared<SimulatedShields>()),
      ransomware_(std::make_shared<SimulatedRansomware>()),
      privacyConsent_(std::make_shared<SimulatedPrivacyConsent>()),
      virusScans_(std::make_shared<SimulatedVirusScans>()),
      authorization_(std::make_shared<SimulatedAuthorization>()) {}

SimulatedBackEnd::~SimulatedBackEnd() {
  // Notifications already posted are still delivered: they hold what they need, not the back end.
  if (!notificationQueue_->isCurrent()) notificationQueue_->sync([] {});
}

void SimulatedBackEnd::failNextCall(const std::string& name, foundation::NSError error) {
  std::lock_guard lock(mutex_);
  injectedAnswers_[name].push_back(CallOutcome{std::move(error), false});
}

void SimulatedBackEnd::answerNextCallEmpty(const std::string& name) {
  std::lock_guard lock(mutex_);
  injectedAnswers_[name].push_back(CallOutcome{std::nullopt, true});
}

void SimulatedBackEnd::clearInjectedAnswers() {
  std::lock_guard lock(mutex_);
  injectedAnswers_.clear();
}

std::vector<ReceivedCall> SimulatedBackEnd::receivedCalls() const {
  std::lock_guard lock(mutex_);
  return receivedCalls_;
}

std::size_t SimulatedBackEnd::callCount(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(receivedCalls_.begin(), receivedCalls_.end(),
                                                [&](const ReceivedCall& call) { return call.name == name; }));
}

void SimulatedBackEnd::clearReceivedCalls() {
  std::lock_guard lock(mutex_);
  receivedCalls_.clear();
}

void SimulatedBackEnd::setCallLogSeverity(std::optional<KOAPILogSeverity> severity) {
  std::lock_guard lock(mutex_);
  callLogSeverity_ = severity;
}

void SimulatedBackEnd::postNotification(const std::string& name, std::optional<foundation::UserInfo> userInfo) {
  notificationQueue_->async([center = center_, name, userInfo = std::move(userInfo)]() mutable {
    center->post(name, nullptr, std::move(userInfo));
  });
}

void SimulatedBackEnd::waitForPostedNotifications() const {
  notificationQueue_->sync([] {});
}

bool SimulatedBackEnd::isNotificationThread() const { return notificationQueue_->isCurrent(); }

CallOutcome SimulatedBackEnd::takeCall(const std::string& name, const std::string& details) {
  CallOutcome outcome;
  std::optional<KOAPILogSeverity> severity;
  {
    std::lock_guard lock(mutex_);
    receivedCalls_.push_back(ReceivedCall{name, details});
    auto injected = injectedAnswers_.find(name);
    if (injected != injectedAnswers_.end()) {
      outcome = std::move(injected->second.front());
      injected->second.pop_front();
      if (injected->second.empty()) injectedAnswers_.erase(injected);
    }
    severity = callLogSeverity_;
  }
  if (severity) {
    std::string line = "Received call " + name;
    if (!details.empty()) line += " (" + details + ")";
    KOAPIFactory::log(line, *severity);
  }
  return outcome;
}

bool SimulatedBackEnd::receiveCall(const std::string& name, const std::string& details) {
  CallOutcome outcome = takeCall(name, details);
  if (outcome.error) throw std::move(*outcome.error);
  return outcome.empty;
}

bool SimulatedBackEnd::mayCreate(const char* name) {
  CallOutcome outcome = takeCall(name);
  return !outcome.error && !outcome.empty;
}

std::shared_ptr<KOAPIConfigManagerProtocol> SimulatedBackEnd::createConfig() {
  if (!mayCreate("createConfig")) return nullptr;
  return std::make_shared<SimulatedConfigManager>(shared_from_this());
}

std::shared_ptr<KOAPIRansomwareManagerProtocol> SimulatedBackEnd::createRansomwareManager() {
  if (!mayCreate("createRansomwareManager")) return nullptr;
  return std::make_shared<SimulatedRansomwareManager>(shared_from_this());
}

std::shared_ptr<KOAPIVirusScanManagerProtocol> SimulatedBackEnd::createVSManager() {
  if (!mayCreate("createVSManager")) return nullptr;
  return std::make_shared<SimulatedVirusScanManager>(shared_from_this());
}

std::shared_ptr<KOAPIEventLogManagerProtocol> SimulatedBackEnd::createEventLogManager() {
  if (!mayCreate("createEventLogManager")) return nullptr;
  return std::make_shared<SimulatedEventLogManager>(shared_from_this());
}

std::shared_ptr<KOAPIUpdateManagerProtocol> SimulatedBackEnd::createUpdateManager() {
  if (!mayCreate("createUpdateManager")) return nullptr;
  return std::make_shared<SimulatedUpdateManager>(shared_from_this());
}

std::shared_ptr<KOAPIXpcAuthenticatorProtocol> SimulatedBackEnd::createXpcAuthenticator() {
  if (!mayCreate("createXpcAuthenticator")) return nullptr;
  return std::make_shared<SimulatedXpcAuthenticator>(shared_from_this());
}

}  // namespace koapi::simulator
