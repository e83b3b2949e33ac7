#pragma once

// The model of the quarantine screen: one checkable row per quarantined detection, kept newest first,
// the actions of the screen on them (delete, restore, cancel, submit for analysis, add a file, count),
// and a grouped signal when the back end's quarantine changed.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/KOAPIModelWorkers/Quarantine/DetectionRestoreOptions.h"
#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"
#include "Mosaicore/Implementation/Tables/MCTableSelectableItem.h"
#include "Mosaicore/Implementation/Tables/MCTableSelectableItemModel.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/KOAPI/KOAPIFactory.h"
#include "Platform/KOAPI/KOAPIVirusScanManagerProtocol.h"
#include "ToolKit/EventsAndObservers.h"
#include "ToolKit/NotificationCenterObserving.h"
#include "ToolKit/Promise.h"
#include "ToolKit/TimeSource.h"

namespace mosaicore {

// One quarantined detection as a checkable row, with the outcome of the last action on it. Its state
// observables are thread-safe (action reports arrive on the back end's thread); the row number belongs to
// the table's thread. Two rows are equal when their detections' ids are.
class QuarantineItem final : public MCTableSelectableItem<std::shared_ptr<koapi::KOAPIVirusScanDetectionProtocol>> {
 public:
  using Detection = std::shared_ptr<koapi::KOAPIVirusScanDetectionProtocol>;

  // The outcome of the last action for this row.
  struct LastActionInfo {
    foundation::UUID actionId;
    koapi::KOAPIDetectionActions action = koapi::KOAPIDetectionActions::delete_;
    std::shared_ptr<DetectionRestoreOptions> options;
    // The back end's error for this row; none when the action succeeded on it.
    std::optional<foundation::NSError> error;
  };
  using LastActionObservable = std::shared_ptr<toolkit::RxObservable<std::optional<LastActionInfo>>>;

  // `withData` must not be null.
  QuarantineItem(Detection withData, std::int64_t row);

  // The last action's outcome (none before the first). May be replaced; any thread.
  LastActionObservable lastAction() const;
  void setLastAction(LastActionObservable lastAction);

  std::uint64_t detectionId() const { return data->detectionId(); }
  std::string objectName() const { return data->objectName(); }
  std::optional<std::string> virusDescription() const { return data->virusDescription(); }
  std::optional<foundation::Date> chestInsertDate() const { return data->chestInsertDate(); }

  // False once an action succeeded on the row; true before any and after a failed one.
  bool selectable() const override;

  friend bool operator==(const QuarantineItem& a, const QuarantineItem& b) {
    return a.detectionId() == b.detectionId();
  }

 private:
  mutable std::mutex mutex_;  // guards the replaceable observable reference
  LastActionObservable lastAction_;
};

// The rows of a merge: the current ones, then the loaded ones whose detection is not among them (the
// first seen of each detection wins), sorted as `sortNewestFirst` and numbered by position.
std::vector<std::shared_ptr<QuarantineItem>> mergeQuarantineItems(
    const std::vector<std::shared_ptr<QuarantineItem>>& current,
    const std::vector<std::shared_ptr<QuarantineItem>>& loaded);
// A stable sort by the date the object entered the quarantine, newest first, undated rows last.
void sortNewestFirst(std::vector<std::shared_ptr<QuarantineItem>>& items);

// The quarantine screen's model. The table (reloads, selection) belongs to the main thread; the actions
// may be called from any thread, their promises run the back-end call on the thread that starts them
// (`addFile`: the global user-initiated queue) and settle on the thread on which the back end answers.
// Change notifications are checked where they are posted and grouped on the main queue: the last of a
// burst assigns `modelChanged` half a second later; while a delete or restore runs they are dropped.
// Made with `create`; stored closures hold it weakly.
class QuarantineModelWorker final : public MCTableSelectableItemModel<QuarantineItem> {
 public:
  using Item = std::shared_ptr<QuarantineItem>;
  using ActionPromise = toolkit::Promise<foundation::UUID, foundation::AnyError>;
  using CountPromise = toolkit::Promise<std::uint64_t, foundation::AnyError>;
  using SubmitPromise = toolkit::Promise<foundation::Unit, foundation::AnyError>;
  using AddFilePromise = toolkit::Promise<foundation::Unit, foundation::NSError>;

  // A worker with its own virus-scan manager from `factory` (the process stops without one), observing
  // the back end's quarantine changes. Reads nothing. `timeSource` drives the grouping timer.
  static std::shared_ptr<QuarantineModelWorker> create(
      std::shared_ptr<toolkit::TimeSource> timeSource = toolkit::TimeSource::system(),
      const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance());
  // Cancels an action still current (a failed cancel is logged), and stops observing.
  ~QuarantineModelWorker() override;

  // Assigned (also with nothing new) half a second after the last of a burst of change notifications.
  const std::shared_ptr<toolkit::RxObservable<foundation::Unit>>& modelChanged() const { return modelChanged_; }

  // The target of the change notification; any thread.
  void quarantineChanged();

  // Loads the detections (on this thread) and refills the table: merged into the current rows, or in
  // their place. Main thread.
  void reloadData(bool useMerge);
  // Every detection of the quarantine as a row numbered by the back end's order; empty (and logged) when
  // the read fails. Any thread.
  std::vector<Item> loadNewData();

  // The number of objects in the quarantine.
  std::shared_ptr<CountPromise> loadItemCount();
  // Deletes the rows' detections; succeeds with the action's id at the back end's final report. The action
  // becomes current when this is called, not when the promise runs.
  std::shared_ptr<ActionPromise> delete_(std::vector<Item> items);
  // Restores the rows' detections in place (no folder) or into `toDirectory`, overwriting when asked.
  std::shared_ptr<ActionPromise> restore(std::vector<Item> items, std::optional<std::string> toDirectory,
                                         bool overwriteExisting);
  // Asks the back end to stop the current action; nothing without one. Throws the back end's error
  // (`foundation::NSError`) as it comes when the back end cannot take the request; the action then stays
  // current.
  void cancelAction();
  // Submits one row's detection for analysis.
  std::shared_ptr<SubmitPromise> sendToAnalyze(Item item, koapi::KOAPIDetectionSubmitTypes withType,
                                               std::string description);
  // Puts a file into the quarantine.
  std::shared_ptr<AddFilePromise> addFile(foundation::URL url, std::string withInfectionName,
                                          std::shared_ptr<foundation::Object> securityContext,
                                          koapi::KOAPIEventLog::ActionSource source);

  // The action current now, and whether change notifications are dropped; any thread.
  std::optional<foundation::UUID> currentActionId() const;
  bool shouldSupressNotification() const;

 private:
  QuarantineModelWorker(std::shared_ptr<toolkit::TimeSource> timeSource,
                        const std::shared_ptr<koapi::KOAPIFactory>& factory);

  std::shared_ptr<ActionPromise> perform(std::vector<Item> items, koapi::KOAPIDetectionActions action,
                                         std::shared_ptr<DetectionRestoreOptions> options);
  // The action's final report: clears the current action when it is still this one.
  void actionEnded(const foundation::UUID& actionId);
  // Starts the grouping timer again; main thread.
  void restartGroupTimer();
  std::shared_ptr<QuarantineModelWorker> self();

  const std::shared_ptr<toolkit::TimeSource> timeSource_;
  const std::shared_ptr<toolkit::RxObservable<foundation::Unit>> modelChanged_;
  const std::shared_ptr<ExceptionSafeLogger> logger_;
  const std::shared_ptr<koapi::KOAPIVirusScanManagerProtocol> vsManager_;

  mutable std::mutex actionMutex_;  // guards the two below; never held while calling out
  std::optional<foundation::UUID> currentActionId_;
  bool shouldSupressNotification_ = false;

  std::uint64_t groupTimerGeneration_ = 0;  // main thread; a pending timer fires only for its own
  std::unique_ptr<toolkit::NotificationCenterObserving> observer_;
};

}  // namespace mosaicore

template <>
struct std::hash<mosaicore::QuarantineItem> {
  std::size_t operator()(const mosaicore::QuarantineItem& item) const {
    return std::hash<std::uint64_t>{}(item.detectionId());
  }
};
