#pragma once

// The back end's virus-scan manager and its quarantine ("chest"): the detections it keeps, the actions on
// them and their reports.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Foundation/Values.h"
#include "Platform/KOAPI/KOAPIEventLogManagerProtocol.h"

namespace koapi {

// Actions on detections in the quarantine, by raw value.
enum class KOAPIDetectionActions : std::int32_t { restoreInPlace = 1, restoreToFolder = 2, delete_ = 3 };

// The state an action report describes: one detection processed, or the action's end (`finished` when it
// ran through, `cancelled` when it was stopped).
enum class KOAPIDetectionActionStates : std::int32_t { processing = 0, finished = 1, cancelled = 2 };

// How a detection is submitted for analysis, by the back end's integer raw values.
enum class KOAPIDetectionSubmitTypes : std::int32_t {};

// One detected object, as the back end describes it. Immutable; any thread.
class KOAPIVirusScanDetectionProtocol : public virtual foundation::Object {
 public:
  virtual std::uint64_t detectionId() const = 0;
  virtual std::string objectName() const = 0;
  virtual std::optional<std::string> virusDescription() const = 0;
  // When the object entered the quarantine; none for a detection outside it.
  virtual std::optional<foundation::Date> chestInsertDate() const = 0;
};

// Where and how a restore puts the objects back. Read by the back end after the host made it.
class KOAPIVirusDetectionRestoreOptionsProtocol : public virtual foundation::Object {
 public:
  virtual std::optional<std::string> restoreFolderPath() const = 0;
  virtual std::optional<std::string> restoreFilePath() const = 0;
  // Overwrite what stands at the destination.
  virtual bool forceRestore() const = 0;
};

// The back end's virus-scan manager: scans and the quarantine. Usable from any thread; its blocking calls
// run on the caller's thread and throw the back end's `NSError`.
class KOAPIVirusScanManagerProtocol : public virtual foundation::Object {
 public:
  // A report of an action: the detection it concerns (none for the final report), the error for that
  // detection or for the whole action, and the state.
  using ActionCompletion = std::function<void(std::shared_ptr<KOAPIVirusScanDetectionProtocol>,
                                              std::optional<foundation::NSError>, KOAPIDetectionActionStates)>;
  // The end of a submission: whether it went through, and the error when not.
  using SubmitCompletion = std::function<void(bool, std::optional<foundation::NSError>)>;

  // Every detection in the quarantine, in the back end's order; none for an empty answer.
  virtual std::optional<std::vector<std::shared_ptr<KOAPIVirusScanDetectionProtocol>>> getAllDetectionsInChest() = 0;
  // The number of objects in the quarantine; none for an empty answer.
  virtual std::optional<foundation::Number> getNumberOfItemsInChest() = 0;
  // Starts `action` on the detections under the id `operationId` and returns. `completion` is called on
  // the back end's thread once per processed detection (state `processing`) and once more at the end.
  virtual void performWithAction(KOAPIDetectionActions action,
                                 std::vector<std::shared_ptr<KOAPIVirusScanDetectionProtocol>> onDetections,
                                 std::shared_ptr<KOAPIVirusDetectionRestoreOptionsProtocol> options,
                                 foundation::UUID operationId, ActionCompletion completion) = 0;
  // Stops the action with that id; its final report follows. An unknown id is ignored.
  virtual void cancelWithAction(foundation::UUID operationId) = 0;
  // Submits the detection for analysis. Throws when the back end refuses it at once; otherwise
  // `completion` follows on the back end's thread.
  virtual void sendToVirusLabAs(KOAPIDetectionSubmitTypes type,
                                std::shared_ptr<KOAPIVirusScanDetectionProtocol> detection,
                                const std::string& withDescription, SubmitCompletion completion) = 0;
  // Moves the file at `path` into the quarantine (a copy with `keepOriginal`).
  virtual void insertIntoChest(const std::string& path, const std::string& withVirusName,
                               std::shared_ptr<foundation::Object> securityContext, std::optional<std::string> comment,
                               bool keepOriginal, KOAPIEventLog::ActionSource source) = 0;
};

}  // namespace koapi
