#include "Mosaicore/Implementation/KOAPIModelWorkers/Quarantine/QuarantineModelWorker.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Mosaicore/Implementation/KOAPIModelWorkers/ModelWorkerSupport.h"
#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/KOAPI/KOAPINotifications.h"

namespace mosaicore {

// ----- QuarantineItem

QuarantineItem::QuarantineItem(Detection withData, std::int64_t row)
    : MCTableSelectableItem(std::move(withData), row),
      lastAction_(toolkit::Observable<std::optional<LastActionInfo>>::create(std::nullopt, true)) {}

QuarantineItem::LastActionObservable QuarantineItem::lastAction() const {
  std::lock_guard lock(mutex_);
  return lastAction_;
}

void QuarantineItem::setLastAction(LastActionObservable lastAction) {
  std::lock_guard lock(mutex_);
  lastAction_ = std::move(lastAction);
}

bool QuarantineItem::selectable() const {
  std::optional<LastActionInfo> last = lastAction()->get();
  return !last || last->error.has_value();
}

// ----- Merging and sorting

void sortNewestFirst(std::vector<std::shared_ptr<QuarantineItem>>& items) {
  // Each row's date is read once: the sort compares plain keys.
  std::vector<std::pair<foundation::Date, std::shared_ptr<QuarantineItem>>> keyed;
  keyed.reserve(items.size());
  for (auto& item : items) {
    keyed.emplace_back(item->chestInsertDate().value_or(foundation::Date::distantPast()), std::move(item));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) items[i] = std::move(keyed[i].second);
}

std::vector<std::shared_ptr<QuarantineItem>> mergeQuarantineItems(
    const std::vector<std::shared_ptr<QuarantineItem>>& current,
    const std::vector<std::shared_ptr<QuarantineItem>>& loaded) {
  std::vector<std::shared_ptr<QuarantineItem>> merged;
  merged.reserve(current.size() + loaded.size());
  std::unordered_set<std::uint64_t> seen;
  seen.reserve(current.size() + loaded.size());
  for (const auto* list : {&current, &loaded}) {
    for (const auto& item : *list) {
      if (seen.insert(item->detectionId()).second) merged.push_back(item);
    }
  }
  sortNewestFirst(merged);
  for (std::size_t i = 0; i < merged.size(); ++i) merged[i]->rowNumber = static_cast<std::int64_t>(i);
  return merged;
}

// ----- QuarantineModelWorker

std::shared_ptr<QuarantineModelWorker> QuarantineModelWorker::create(
    std::shared_ptr<toolkit::TimeSource> timeSource, const std::shared_ptr<koapi::KOAPIFactory>& factory) {
  std::shared_ptr<QuarantineModelWorker> worker(new QuarantineModelWorker(std::move(timeSource), factory));
  worker->observeModelSelection();
  std::weak_ptr<QuarantineModelWorker> weak = worker;
  // Checked on the posting thread, so that a change posted during an action is dropped while the action
  // is still current.
  worker->observer_ = std::make_unique<toolkit::NotificationCenterObserving>(
      std::string(koapi::KOAPIChestChangedNotification), nullptr, [weak](const foundation::Notification&) {
        if (auto live = weak.lock()) live->quarantineChanged();
      });
  return worker;
}

QuarantineModelWorker::QuarantineModelWorker(std::shared_ptr<toolkit::TimeSource> timeSource,
                                             const std::shared_ptr<koapi::KOAPIFactory>& factory)
    : timeSource_(std::move(timeSource)),
      modelChanged_(toolkit::Observable<foundation::Unit>::create(foundation::Unit{}, true)),
      logger_(SharedLogger::createLogger(SharedLogger::Identifiers::Quarantine)),
      vsManager_(createManager(factory, &koapi::KOAPIFactory::createVSManager, "virus-scan manager")) {}

QuarantineModelWorker::~QuarantineModelWorker() {
  if (observer_) observer_->dispose();
  // A pending grouping timer finds the worker gone and does nothing.
  // The back end's error cannot leave a destructor (the connection may be gone when the screen closes).
  try {
    cancelAction();
  } catch (const foundation::Error& error) {
    logger_->error("Failed to cancel action: " + error.description());
  }
}

std::shared_ptr<QuarantineModelWorker> QuarantineModelWorker::self() {
  return std::static_pointer_cast<QuarantineModelWorker>(shared_from_this());
}

std::optional<foundation::UUID> QuarantineModelWorker::currentActionId() const {
  std::lock_guard lock(actionMutex_);
  return currentActionId_;
}

bool QuarantineModelWorker::shouldSupressNotification() const {
  std::lock_guard lock(actionMutex_);
  return shouldSupressNotification_;
}

void QuarantineModelWorker::quarantineChanged() {
  if (shouldSupressNotification()) return;
  if (dispatch::isMainThread()) {
    restartGroupTimer();
    return;
  }
  std::weak_ptr<QuarantineModelWorker> weak = self();
  dispatch::DispatchQueue::main()->async([weak] {
    if (auto live = weak.lock()) live->restartGroupTimer();
  });
}

void QuarantineModelWorker::restartGroupTimer() {
  const std::uint64_t generation = ++groupTimerGeneration_;
  std::weak_ptr<QuarantineModelWorker> weak = self();
  timeSource_->asyncAfter(dispatch::DispatchQueue::main(), 0.5, [weak, generation] {
    auto live = weak.lock();
    if (!live || live->groupTimerGeneration_ != generation) return;
    toolkit::assign(live->modelChanged_, foundation::Unit{});
  });
}

std::vector<QuarantineModelWorker::Item> QuarantineModelWorker::loadNewData() {
  std::optional<std::vector<QuarantineItem::Detection>> detections;
  try {
    detections = vsManager_->getAllDetectionsInChest();
  } catch (const foundation::Error&) {
    detections.reset();
  }
  std::vector<Item> items;
  if (!detections) {
    logger_->error("Failed to load detections from virus vault");
    return items;
  }
  items.reserve(detections->size());
  std::int64_t row = 0;
  for (auto& detection : *detections) {
    if (!detection) continue;
    items.push_back(std::make_shared<QuarantineItem>(std::move(detection), row++));
  }
  return items;
}

void QuarantineModelWorker::reloadData(bool useMerge) {
  dispatch::preconditionOnMainThread();
  std::vector<Item> loaded = loadNewData();
  if (useMerge) {
    updateDataAndSelectionObservers(mergeQuarantineItems(items(), loaded));
  } else {
    sortNewestFirst(loaded);
    updateDataAndSelectionObservers(std::move(loaded));
  }
}

std::shared_ptr<QuarantineModelWorker::CountPromise> QuarantineModelWorker::loadItemCount() {
  auto manager = vsManager_;
  auto logger = logger_;
  return CountPromise::async([manager, logger](CountPromise::Completion&& completion) {
    try {
      auto count = manager->getNumberOfItemsInChest();
      if (!count) throw nserror(KOErrorCodes::operationFailed);
      completion(CountPromise::ResultType::success(count->uint64Value()));
    } catch (const foundation::Error& error) {
      logger->error("Failed to load items count: " + error.description());
      completion(CountPromise::ResultType::failure(error));
    }
  });
}

std::shared_ptr<QuarantineModelWorker::ActionPromise> QuarantineModelWorker::delete_(std::vector<Item> items) {
  return perform(std::move(items), koapi::KOAPIDetectionActions::delete_, nullptr);
}

std::shared_ptr<QuarantineModelWorker::ActionPromise> QuarantineModelWorker::restore(
    std::vector<Item> items, std::optional<std::string> toDirectory, bool overwriteExisting) {
  std::shared_ptr<DetectionRestoreOptions> options;
  if (toDirectory || overwriteExisting) {
    options = std::make_shared<DetectionRestoreOptions>();
    options->setRestoreFolderPath(toDirectory);
    options->setForceRestore(overwriteExisting);
  }
  auto action = toDirectory ? koapi::KOAPIDetectionActions::restoreToFolder
                            : koapi::KOAPIDetectionActions::restoreInPlace;
  return perform(std::move(items), action, std::move(options));
}

std::shared_ptr<QuarantineModelWorker::ActionPromise> QuarantineModelWorker::perform(
    std::vector<Item> items, koapi::KOAPIDetectionActions action, std::shared_ptr<DetectionRestoreOptions> options) {
  // The action is current from this call on, whether or not its promise ever runs; every run of the
  // promise reports under this id.
  const foundation::UUID actionId;
  {
    std::lock_guard lock(actionMutex_);
    currentActionId_ = actionId;
    shouldSupressNotification_ = true;
  }
  std::weak_ptr<QuarantineModelWorker> weak = self();
  auto manager = vsManager_;
  return ActionPromise::async([weak, manager, items = std::move(items), action, options = std::move(options),
                               actionId](ActionPromise::Completion&& completion) {
    std::vector<QuarantineItem::Detection> detections;
    detections.reserve(items.size());
    // A report names its detection: it goes to the first of the action's rows with that id.
    auto rows = std::make_shared<std::unordered_map<std::uint64_t, Item>>();
    rows->reserve(items.size());
    for (const auto& item : items) {
      detections.push_back(item->data);
      rows->try_emplace(item->detectionId(), item);
    }
    auto settled = std::make_shared<std::atomic<bool>>(false);
    manager->performWithAction(
        action, std::move(detections), options, actionId,
        [weak, rows, action, options, actionId, settled, completion = std::move(completion)](
            QuarantineItem::Detection detection, std::optional<foundation::NSError> error,
            koapi::KOAPIDetectionActionStates state) {
          auto worker = weak.lock();
          if (state == koapi::KOAPIDetectionActionStates::finished ||
              state == koapi::KOAPIDetectionActionStates::cancelled) {
            // The promise settles even when the worker is gone (its release cancels the action).
            if (worker) worker->actionEnded(actionId);
            if (settled->exchange(true)) return;
            if (error) {
              completion(ActionPromise::ResultType::failure(*error));
            } else {
              completion(ActionPromise::ResultType::success(actionId));
            }
            return;
          }
          if (!worker || !detection) return;
          const auto row = rows->find(detection->detectionId());
          if (row == rows->end()) return;
          toolkit::assign(row->second->lastAction(), QuarantineItem::LastActionInfo{actionId, action, options, error});
        });
  });
}

void QuarantineModelWorker::actionEnded(const foundation::UUID& actionId) {
  std::lock_guard lock(actionMutex_);
  // A later action owns the state now: its own final report clears it.
  if (currentActionId_ != actionId) return;
  currentActionId_.reset();
  shouldSupressNotification_ = false;
}

void QuarantineModelWorker::cancelAction() {
  std::optional<foundation::UUID> current = currentActionId();
  if (current) vsManager_->cancelWithAction(*current);
}

std::shared_ptr<QuarantineModelWorker::SubmitPromise> QuarantineModelWorker::sendToAnalyze(
    Item item, koapi::KOAPIDetectionSubmitTypes withType, std::string description) {
  auto manager = vsManager_;
  auto logger = logger_;
  return SubmitPromise::async([manager, logger, item = std::move(item), withType,
                               description = std::move(description)](SubmitPromise::Completion&& completion) {
    // The back end may both refuse the call and answer its completion: the first outcome settles.
    auto settled = std::make_shared<std::atomic<bool>>(false);
    auto settle = [settled, completion](SubmitPromise::ResultType result) {
      if (!settled->exchange(true)) completion(std::move(result));
    };
    try {
      manager->sendToVirusLabAs(
          withType, item->data, description, [settle](bool success, std::optional<foundation::NSError> error) {
            if (success) {
              settle(SubmitPromise::ResultType::success());
            } else {
              settle(SubmitPromise::ResultType::failure(error ? *error : nserror(KOErrorCodes::operationFailed)));
            }
          });
    } catch (const foundation::Error& error) {
      logger->error("Failed to submit item to viruslab");
      settle(SubmitPromise::ResultType::failure(error));
    }
  });
}

std::shared_ptr<QuarantineModelWorker::AddFilePromise> QuarantineModelWorker::addFile(
    foundation::URL url, std::string withInfectionName, std::shared_ptr<foundation::Object> securityContext,
    koapi::KOAPIEventLog::ActionSource source) {
  auto manager = vsManager_;
  return AddFilePromise::onQueue(
      dispatch::DispatchQueue::global(dispatch::QoS::userInitiated),
      [manager, url = std::move(url), name = std::move(withInfectionName), securityContext = std::move(securityContext),
       source](AddFilePromise::Completion&& completion) {
        try {
          manager->insertIntoChest(url.path(), name, securityContext, std::nullopt, false, source);
        } catch (const foundation::Error& error) {
          completion(AddFilePromise::ResultType::failure(error.nsError()));
          return;
        }
        completion(AddFilePromise::ResultType::success());
      });
}

}  // namespace mosaicore
