#include "Platform/KOAPI/Simulator/SimulatedVirusScan.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/KOAPINotifications.h"
#include "Platform/KOAPI/Simulator/SimulatedManagers.h"

namespace koapi::simulator {

// ----- SimulatedChest

std::shared_ptr<SimulatedDetection> SimulatedChest::insert(std::string objectName,
                                                           std::optional<std::string> virusDescription,
                                                           std::optional<foundation::Date> chestInsertDate) {
  std::lock_guard lock(mutex_);
  auto detection = std::make_shared<SimulatedDetection>(++lastId_, std::move(objectName), std::move(virusDescription),
                                                        chestInsertDate);
  detections_.push_back(detection);
  return detection;
}

void SimulatedChest::insert(std::shared_ptr<KOAPIVirusScanDetectionProtocol> detection) {
  std::lock_guard lock(mutex_);
  lastId_ = std::max(lastId_, detection->detectionId());
  detections_.push_back(std::move(detection));
}

std::vector<std::shared_ptr<KOAPIVirusScanDetectionProtocol>> SimulatedChest::detections() const {
  std::lock_guard lock(mutex_);
  return detections_;
}

std::size_t SimulatedChest::count() const {
  std::lock_guard lock(mutex_);
  return detections_.size();
}

bool SimulatedChest::remove(std::uint64_t detectionId) {
  std::lock_guard lock(mutex_);
  auto found = std::find_if(detections_.begin(), detections_.end(),
                            [&](const auto& detection) { return detection->detectionId() == detectionId; });
  if (found == detections_.end()) return false;
  detections_.erase(found);
  return true;
}

void SimulatedChest::clear() {
  std::lock_guard lock(mutex_);
  detections_.clear();
}

std::vector<SimulatedRestore> SimulatedChest::restores() const {
  std::lock_guard lock(mutex_);
  return restores_;
}

void SimulatedChest::recordRestore(SimulatedRestore restore) {
  std::lock_guard lock(mutex_);
  restores_.push_back(std::move(restore));
}

std::vector<SimulatedSubmission> SimulatedChest::submissions() const {
  std::lock_guard lock(mutex_);
  return submissions_;
}

void SimulatedChest::recordSubmission(SimulatedSubmission submission) {
  std::lock_guard lock(mutex_);
  submissions_.push_back(std::move(submission));
}

void SimulatedChest::setActionsPaused(bool paused) {
  {
    std::lock_guard lock(mutex_);
    paused_ = paused;
  }
  gate_.notify_all();
}

std::size_t SimulatedChest::waitingActions() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void SimulatedChest::passGate() {
  std::unique_lock lock(mutex_);
  ++waiting_;
  gate_.wait(lock, [&] { return !paused_; });
  --waiting_;
}

void SimulatedChest::cancel(const foundation::UUID& operationId) {
  std::lock_guard lock(mutex_);
  cancelled_.insert(operationId);
}

bool SimulatedChest::takeCancelled(const foundation::UUID& operationId) {
  std::lock_guard lock(mutex_);
  return cancelled_.erase(operationId) > 0;
}

// ----- SimulatedVirusScanManager

namespace {

// The thread on which the quarantine's actions run and report, one after the other.
const std::shared_ptr<dispatch::DispatchQueue>& chestQueue() {
  // Never destroyed: blocks on it may hold the last reference to a back end.
  static const auto* queue = new std::shared_ptr<dispatch::DispatchQueue>(
      dispatch::DispatchQueue::create("koapi.simulator.chest"));
  return *queue;
}

std::string idList(const std::vector<std::shared_ptr<KOAPIVirusScanDetectionProtocol>>& detections) {
  std::string text;
  for (const auto& detection : detections) {
    if (!text.empty()) text += ",";
    text += detection ? std::to_string(detection->detectionId()) : "null";
  }
  return text;
}

}  // namespace

std::optional<std::vector<std::shared_ptr<KOAPIVirusScanDetectionProtocol>>>
SimulatedVirusScanManager::getAllDetectionsInChest() {
  if (backEnd()->receiveCall("getAllDetectionsInChest")) return std::nullopt;
  return backEnd()->chest().detections();
}

std::optional<foundation::Number> SimulatedVirusScanManager::getNumberOfItemsInChest() {
  if (backEnd()->receiveCall("getNumberOfItemsInChest")) return std::nullopt;
  return foundation::Number(static_cast<std::uint64_t>(backEnd()->chest().count()));
}

void SimulatedVirusScanManager::performWithAction(
    KOAPIDetectionActions action, std::vector<std::shared_ptr<KOAPIVirusScanDetectionProtocol>> onDetections,
    std::shared_ptr<KOAPIVirusDetectionRestoreOptionsProtocol> options, foundation::UUID operationId,
    ActionCompletion completion) {
  std::string details = std::to_string(static_cast<int>(action)) + " [" + idList(onDetections) + "] " +
                        operationId.uuidString();
  CallOutcome outcome = backEnd()->takeCall("performWithAction", details);
  chestQueue()->async([backEnd = backEnd(), action, detections = std::move(onDetections), options = std::move(options),
                       operationId, completion = std::move(completion), outcome = std::move(outcome)]() mutable {
    SimulatedChest& chest = backEnd->chest();
    if (outcome.error || outcome.empty) {
      completion(nullptr, std::move(outcome.error), KOAPIDetectionActionStates::finished);
      return;
    }
    bool changed = false;
    bool cancelled = false;
    for (const auto& detection : detections) {
      chest.passGate();
      if (chest.takeCancelled(operationId)) {
        cancelled = true;
        break;
      }
      if (!detection) continue;
      std::optional<foundation::NSError> error;
      CallOutcome step = backEnd->takeCall("processDetection", std::to_string(detection->detectionId()));
      if (step.error) {
        error = std::move(step.error);
      } else if (!chest.remove(detection->detectionId())) {
        error = makeKOAPIError(KOAPIErrorCodes::notFound, "No such detection in the quarantine");
      } else {
        changed = true;
        if (action != KOAPIDetectionActions::delete_) {
          chest.recordRestore(SimulatedRestore{detection->detectionId(), action,
                                               options ? options->restoreFolderPath() : std::nullopt,
                                               options && options->forceRestore()});
        }
      }
      completion(detection, std::move(error), KOAPIDetectionActionStates::processing);
    }
    if (!cancelled) {
      chest.passGate();
      cancelled = chest.takeCancelled(operationId);
    }
    // The change is delivered before the final report, as a real back end's would be while the action
    // is still the current one.
    if (changed) {
      backEnd->postNotification(std::string(KOAPIChestChangedNotification));
      backEnd->waitForPostedNotifications();
    }
    completion(nullptr, std::nullopt,
               cancelled ? KOAPIDetectionActionStates::cancelled : KOAPIDetectionActionStates::finished);
  });
}

void SimulatedVirusScanManager::cancelWithAction(foundation::UUID operationId) {
  if (backEnd()->receiveCall("cancelWithAction", operationId.uuidString())) return;
  backEnd()->chest().cancel(operationId);
}

void SimulatedVirusScanManager::sendToVirusLabAs(KOAPIDetectionSubmitTypes type,
                                                 std::shared_ptr<KOAPIVirusScanDetectionProtocol> detection,
                                                 const std::string& withDescription, SubmitCompletion completion) {
  std::string details = detection ? std::to_string(detection->detectionId()) : "null";
  if (backEnd()->receiveCall("sendToVirusLabAs", details)) return;
  if (!detection) throw makeKOAPIError(KOAPIErrorCodes::invalidArgument, "Missing detection");
  // The back end's answer to the submission itself comes later: an injected error or empty answer for
  // "virusLabCompletion" makes it a failure (with or without an error).
  CallOutcome outcome = backEnd()->takeCall("virusLabCompletion", details);
  SimulatedSubmission submission{detection->detectionId(), type, withDescription};
  chestQueue()->async([backEnd = backEnd(), submission = std::move(submission), outcome = std::move(outcome),
                       completion = std::move(completion)]() mutable {
    if (outcome.error || outcome.empty) {
      completion(false, std::move(outcome.error));
      return;
    }
    backEnd->chest().recordSubmission(std::move(submission));
    completion(true, std::nullopt);
  });
}

void SimulatedVirusScanManager::insertIntoChest(const std::string& path, const std::string& withVirusName,
                                                std::shared_ptr<foundation::Object> /*securityContext*/,
                                                std::optional<std::string> /*comment*/, bool /*keepOriginal*/,
                                                KOAPIEventLog::ActionSource source) {
  if (backEnd()->receiveCall("insertIntoChest",
                             path + " " + withVirusName + " " + std::to_string(static_cast<int>(source)))) {
    return;
  }
  if (path.empty()) throw makeKOAPIError(KOAPIErrorCodes::invalidArgument, "Missing path");
  backEnd()->chest().insert(path, withVirusName, foundation::Date::now());
  backEnd()->postNotification(std::string(KOAPIChestChangedNotification));
}

}  // namespace koapi::simulator
