#pragma once

// The simulated back end's quarantine: the detections it holds, what restores and submissions it
// received, and the gate by which a test holds its actions between two detections.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/UUID.h"
#include "Platform/KOAPI/KOAPIVirusScanManagerProtocol.h"

namespace koapi::simulator {

// A detection as the simulated back end keeps it (tests make their own with it too). Immutable.
class SimulatedDetection final : public KOAPIVirusScanDetectionProtocol {
 public:
  SimulatedDetection(std::uint64_t detectionId, std::string objectName, std::optional<std::string> virusDescription,
                     std::optional<foundation::Date> chestInsertDate)
      : detectionId_(detectionId),
        objectName_(std::move(objectName)),
        virusDescription_(std::move(virusDescription)),
        chestInsertDate_(chestInsertDate) {}

  std::uint64_t detectionId() const override { return detectionId_; }
  std::string objectName() const override { return objectName_; }
  std::optional<std::string> virusDescription() const override { return virusDescription_; }
  std::optional<foundation::Date> chestInsertDate() const override { return chestInsertDate_; }

 private:
  std::uint64_t detectionId_;
  std::string objectName_;
  std::optional<std::string> virusDescription_;
  std::optional<foundation::Date> chestInsertDate_;
};

// One object put back by a restore: the detection's id and the options the restore came with.
struct SimulatedRestore {
  std::uint64_t detectionId = 0;
  KOAPIDetectionActions action = KOAPIDetectionActions::restoreInPlace;
  std::optional<std::string> restoreFolderPath;
  bool forceRestore = false;

  friend bool operator==(const SimulatedRestore&, const SimulatedRestore&) = default;
};

// One submission for analysis that the back end accepted.
struct SimulatedSubmission {
  std::uint64_t detectionId = 0;
  KOAPIDetectionSubmitTypes type{};
  std::string description;

  friend bool operator==(const SimulatedSubmission&, const SimulatedSubmission&) = default;
};

// The quarantine's state. Usable from any thread: one mutex guards it, and nothing calls out under it.
class SimulatedChest {
 public:
  // Puts a detection into the quarantine (ids count up from 1) and answers it. Posts nothing: a test
  // that wants the change seen posts "KOAPIChestChangedNotification" itself.
  std::shared_ptr<SimulatedDetection> insert(std::string objectName, std::optional<std::string> virusDescription,
                                             std::optional<foundation::Date> chestInsertDate);
  // Puts an object of the test's own making into the quarantine, at the end.
  void insert(std::shared_ptr<KOAPIVirusScanDetectionProtocol> detection);
  // The detections, in the order they entered.
  std::vector<std::shared_ptr<KOAPIVirusScanDetectionProtocol>> detections() const;
  std::size_t count() const;
  // Takes the detection with that id out; false when there is none.
  bool remove(std::uint64_t detectionId);
  void clear();

  std::vector<SimulatedRestore> restores() const;
  void recordRestore(SimulatedRestore restore);
  std::vector<SimulatedSubmission> submissions() const;
  void recordSubmission(SimulatedSubmission submission);

  // While paused, a running action waits before each detection (and before its final report) until
  // `setActionsPaused(false)`. A test that pauses must resume before it ends.
  void setActionsPaused(bool paused);
  // The number of actions waiting at the gate now.
  std::size_t waitingActions() const;
  // Called by an action before each step.
  void passGate();

  // Marks an action as to stop before its next detection; answered by `takeCancelled`.
  void cancel(const foundation::UUID& operationId);
  bool takeCancelled(const foundation::UUID& operationId);

 private:
  mutable std::mutex mutex_;
  std::condition_variable gate_;
  std::vector<std::shared_ptr<KOAPIVirusScanDetectionProtocol>> detections_;
  std::uint64_t lastId_ = 0;
  std::vector<SimulatedRestore> restores_;
  std::vector<SimulatedSubmission> submissions_;
  std::set<foundation::UUID> cancelled_;
  bool paused_ = false;
  std::size_t waiting_ = 0;
};

}  // namespace koapi::simulator
