/*
 * Runs the quarantine table's worker and the quarantine count's watcher against a simulated back
 * end and a hand-moved clock. A test fills the simulated chest, loads the table with `reloadData`,
 * then starts an action whose promise does its work only once it is run or given a `finally`.
 * Change notifications are posted and drained before the clock moves, so each delay can be checked
 * to a hundredth of a second. The state shared between actions is the worker's current action id,
 * which decides whether changes are suppressed and whether a cancel reaches the back end. Errors
 * are injected by the name of the back-end call.
 */
#include "Mosaicore/Implementation/KOAPIModelWorkers/Quarantine/QuarantineModelWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Mosaicore/Implementation/KOAPIModelWorkers/Quarantine/QuarantineItemsCountWatcher.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/KOAPINotifications.h"
#include "Tests/Mosaicore/QuarantineEventLog/QuarantineEventLogTestSupport.h"
#include "Tests/Support/ManualTimeSource.h"

namespace {

using mosaicore::QuarantineItem;
using mosaicore::QuarantineModelWorker;
using State = mosaicore::MCTableSelectableItemsOverAllSelectionStates;
using koapi::KOAPIDetectionActions;

// Gives each test a worker wired to the manual clock and the simulated back end, plus a count of
// the change signals it sends. The table starts unloaded: a test must call `reloadData` before
// `item()`, `names()` or `rows()` find anything.
class QuarantineTest : public qtest::BackEndTest {
 protected:
  void SetUp() override {
    qtest::BackEndTest::SetUp();
    worker = QuarantineModelWorker::create(clock, backEnd);
    // The callback captures the fixture, so its handle is kept in `changes` and disposed in
    // `TearDown`, before the members it touches go away.
    changes = worker->modelChanged()->addObserver({}, [this](foundation::Unit, foundation::Unit) { ++changed; });
  }
  void TearDown() override {
    // The observer goes first, then the worker, then the base fixture whose back end the worker
    // uses. Tests that have already released the worker end here too, because resetting an empty
    // pointer does nothing.
    changes->dispose();
    worker.reset();
    qtest::BackEndTest::TearDown();
  }

  // Draining before returning means the change has been delivered before the caller moves the
  // clock, so a delay counts from the moment of this post.
  void postChange() {
    backEnd->postNotification(std::string(koapi::KOAPIChestChangedNotification));
    drain();
  }
  // Moves the clock and runs what came due on the main queue.
  void advance(double seconds) {
    clock->advance(seconds);
    dispatch::MainLoop::runUntilIdle();
  }
  // Returns the detection itself, so that a test can remove it by id, insert the same object again
  // or compare its id with what the back end recorded. Without a date the detection is undated,
  // which matters for sorting.
  std::shared_ptr<koapi::simulator::SimulatedDetection> put(const std::string& name, std::optional<double> date) {
    return backEnd->chest().insert(name, "Threat." + name,
                                   date ? std::optional(foundation::Date{*date}) : std::nullopt);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& item : worker->items()) result.push_back(item->objectName());
    return result;
  }
  // Lists each `rowNumber` in table order without sorting, so a comparison with `names()` shows
  // whether the numbers follow the back end's order or the table's.
  std::vector<std::int64_t> rows() const {
    std::vector<std::int64_t> result;
    for (const auto& item : worker->items()) result.push_back(item->rowNumber);
    return result;
  }
  // Returns the first row of that name, or null when there is none. Most callers dereference the
  // result at once, so the name has to be in the loaded table.
  QuarantineModelWorker::Item item(const std::string& name) const {
    for (const auto& row : worker->items()) {
      if (row->objectName() == name) return row;
    }
    return nullptr;
  }
  // Matches only the start of a message, so the text of the error that may follow is left open.
  bool logged(const std::string& prefix) const {
    auto messages = logs->messages();
    return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) { return m.starts_with(prefix); });
  }

  std::shared_ptr<testsupport::ManualTimeSource> clock = std::make_shared<testsupport::ManualTimeSource>();
  std::shared_ptr<QuarantineModelWorker> worker;
  std::shared_ptr<toolkit::Disposable> changes;
  int changed = 0;
};

// The wait starts again with each change. Changes are posted at 0, 0.1, 0.2, 0.3 and 0.4 seconds,
// so the one signal is due at 0.9, not at 0.5.
TEST_F(QuarantineTest, ABurstOfChangesSignalsOnceHalfASecondAfterTheLast) {
  for (int i = 0; i < 5; ++i) {
    postChange();
    // The clock is not moved after the last post. It stands at 0.4, so the next step reaches 0.89,
    // just short of the signal, and the one after it reaches 0.9.
    if (i < 4) advance(0.1);
  }
  advance(0.49);
  EXPECT_EQ(changed, 0);
  advance(0.01);
  EXPECT_EQ(changed, 1);
  // Two more seconds would bring out a second signal if the earlier changes had left timers of
  // their own running.
  advance(2);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(backEnd->callCount("getAllDetectionsInChest"), 0U);  // the screen reloads, not the worker
}

// The back end lists old, undated, new and tie as rows 0 to 3. Sorting by date puts 300 before 100
// and the undated row last, and rows with equal dates keep the back end's order, so "new" stays
// ahead of "tie". The numbers travel with their rows, which gives 2, 3, 0, 1.
TEST_F(QuarantineTest, ReplaceSortsNewestFirstAndKeepsTheBackEndRows) {
  put("old", 100);
  put("undated", std::nullopt);
  put("new", 300);
  put("tie", 300);
  worker->reloadData(false);
  EXPECT_EQ(names(), (std::vector<std::string>{"new", "tie", "old", "undated"}));
  EXPECT_EQ(rows(), (std::vector<std::int64_t>{2, 3, 0, 1}));

  // A failed read empties the table in replace mode.
  backEnd->failNextCall("getAllDetectionsInChest", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::serviceUnavailable));
  worker->reloadData(false);
  EXPECT_TRUE(worker->items().empty());
  EXPECT_TRUE(logged("Failed to load detections from virus vault"));
  // The selection state is published anew by the reload as well, so it does not go on describing
  // rows that are gone.
  EXPECT_EQ(worker->selectionObserver()->get(), State::empty);
}

TEST_F(QuarantineTest, MergeKeepsTheRowsOfTheTable) {
  auto old = put("old", 100);
  put("undated", std::nullopt);
  worker->reloadData(false);
  // Holding the row object lets the test tell a kept row from a new one with equal contents; the
  // later comparison is by pointer.
  auto kept = item("old");
  kept->setSelected(true);
  // After these steps the chest lists "old" and then "newer", while the table still shows "old"
  // and "undated". The merge therefore meets a known detection, a new one and a row the back end
  // no longer has.
  backEnd->chest().remove(old->detectionId());
  backEnd->chest().insert(old);  // the same detection, reported again
  backEnd->chest().remove(item("undated")->detectionId());
  put("newer", 200);

  worker->reloadData(true);
  EXPECT_EQ(names(), (std::vector<std::string>{"newer", "old", "undated"}));  // gone from the back end, kept here
  // A merge numbers the rows by their place in the merged table. The back end's order would have
  // given "old" 0 and "newer" 1.
  EXPECT_EQ(rows(), (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(item("old"), kept);
  // The selection survives because the row object that carries it was kept. One row of three is
  // selected, hence `some`.
  EXPECT_EQ(worker->selectedItemsCount()->get(), 1);
  EXPECT_EQ(worker->selectionObserver()->get(), State::some);

  // A failed read in merge mode leaves the rows as they were.
  backEnd->answerNextCallEmpty("getAllDetectionsInChest");
  worker->reloadData(true);
  EXPECT_EQ(names(), (std::vector<std::string>{"newer", "old", "undated"}));
}

// One detection fails, one is deleted; the change posted during the action is dropped.
TEST_F(QuarantineTest, DeleteReportsPerItemAndSuppressesItsOwnChanges) {
  put("fails", 100);
  put("goes", 200);
  put("stays", 50);
  worker->reloadData(false);
  // The injected error hits the first detection processed, so "fails" has to come first in the
  // list given to `delete_`.
  backEnd->failNextCall("processDetection", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::permissionDenied));

  // Calling `delete_` claims the current action id and turns suppression on at once, before the
  // promise is run. Changes are thus already ignored between the two steps.
  auto promise = worker->delete_({item("fails"), item("goes")});
  ASSERT_TRUE(worker->currentActionId().has_value());
  EXPECT_TRUE(worker->shouldSupressNotification());
  EXPECT_EQ(backEnd->callCount("performWithAction"), 0U);  // nothing runs until the promise does
  auto outcome = qtest::run(promise);
  // Success of the promise means that the action was carried through and reported, not that each
  // item was deleted. The value is the action's id, and the outcome of each item is found in its
  // row's `lastAction`.
  ASSERT_TRUE(outcome.result.isSuccess());
  EXPECT_FALSE(outcome.onMainThread);
  EXPECT_FALSE(worker->currentActionId().has_value());
  EXPECT_FALSE(worker->shouldSupressNotification());
  EXPECT_EQ(backEnd->callCount("performWithAction"), 1U);

  auto failed = item("fails")->lastAction()->get();
  auto gone = item("goes")->lastAction()->get();
  ASSERT_TRUE(failed && gone);
  EXPECT_TRUE(qtest::isApiError(*failed->error, koapi::KOAPIErrorCodes::permissionDenied));
  EXPECT_FALSE(gone->error.has_value());
  EXPECT_EQ(gone->actionId, *outcome.result.ifSuccess());
  EXPECT_EQ(gone->action, KOAPIDetectionActions::delete_);
  // A row whose delete failed can be selected again for another try, while the deleted one can't,
  // although it stays in the table until the next reload.
  EXPECT_TRUE(item("fails")->selectable());
  EXPECT_FALSE(item("goes")->selectable());

  // The deleted row leaves the selection.
  worker->recomputeSelectionState();
  worker->changeSelectionStateForAll(true);
  // Three rows are in the table but only "fails" and "stays" are selectable. Selecting all takes
  // those two, and the state counts as `all` because the deleted row is left out of the reckoning.
  EXPECT_EQ(worker->selectedItems().size(), 2U);
  EXPECT_EQ(worker->selectionObserver()->get(), State::all);
  EXPECT_FALSE(item("goes")->selected());

  // One second is twice the signal's delay, so a change that had been postponed instead of dropped
  // would show here.
  advance(1);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(backEnd->chest().count(), 2U);
}

TEST_F(QuarantineTest, AChangeDuringAnActionIsDroppedNotDeferred) {
  put("a", 1);
  worker->reloadData(false);
  // Pausing holds the action open inside the back end, so the change posted below falls within it.
  backEnd->chest().setActionsPaused(true);
  auto promise = worker->delete_({item("a")});
  std::optional<toolkit::Result<foundation::UUID, foundation::AnyError>> outcome;
  // `finally` starts the promise. Its callback can run off the main thread, so the result is
  // handed to the main queue, and `outcome` is written on the same thread that `pumpUntil` reads
  // it on.
  promise->finally(
      [&](auto result) { dispatch::DispatchQueue::main()->async([&, result] { outcome.emplace(result); }); });
  postChange();
  backEnd->chest().setActionsPaused(false);
  testsupport::pumpUntil([&] { return outcome.has_value(); });
  advance(1);
  EXPECT_EQ(changed, 0);
  // With the action settled, suppression is over and a new change signals after the usual half
  // second.
  postChange();
  advance(0.5);
  EXPECT_EQ(changed, 1);
}

TEST_F(QuarantineTest, RestoreOptionsAndActionCodes) {
  // The folder alone picks the action code: with one it is `restoreToFolder`, without one
  // `restoreInPlace`. An options object is passed when there is a folder or overwriting is asked
  // for, so a plain restore in place has none.
  struct Case {
    std::optional<std::string> folder;
    bool overwrite;
    KOAPIDetectionActions action;
    bool options;
  };
  for (const Case& c : {Case{std::nullopt, false, KOAPIDetectionActions::restoreInPlace, false},
                        Case{std::nullopt, true, KOAPIDetectionActions::restoreInPlace, true},
                        Case{"/Users/ana/Restored", false, KOAPIDetectionActions::restoreToFolder, true}}) {
    // Each pass needs a detection of its own, and the id compared at its end relies on
    // `item("file")` finding this one, not that of an earlier pass.
    auto detection = put("file", 1);
    worker->reloadData(false);
    auto row = item("file");
    ASSERT_TRUE(qtest::run(worker->restore({row}, c.folder, c.overwrite)).result.isSuccess());
    auto last = row->lastAction()->get();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->action, c.action);
    ASSERT_EQ(last->options != nullptr, c.options);
    if (last->options) {
      EXPECT_EQ(last->options->restoreFolderPath(), c.folder);
      EXPECT_EQ(last->options->forceRestore(), c.overwrite);
      EXPECT_FALSE(last->options->restoreFilePath().has_value());
    }
    // The row's `lastAction` shows what the worker noted down. The back end's own record shows
    // that the same folder and overwrite flag arrived there.
    auto restored = backEnd->chest().restores().back();
    EXPECT_EQ(restored,
              (koapi::simulator::SimulatedRestore{detection->detectionId(), c.action, c.folder, c.overwrite}));
  }
}

TEST_F(QuarantineTest, OnlyTheActionThatOwnsTheCurrentIdClearsIt) {
  put("a", 1);
  put("b", 2);
  worker->reloadData(false);
  backEnd->chest().setActionsPaused(true);
  auto first = worker->delete_({item("a")});
  std::atomic<bool> firstDone{false};
  // This starts the first delete, which then waits in the paused back end while the second one is
  // created.
  first->finally([&](auto) { firstDone = true; });
  // Creating the second promise replaces the current id although its action has not begun. From
  // here on the first action no longer owns the id.
  auto second = worker->delete_({item("b")});  // not started yet
  auto secondId = worker->currentActionId();
  backEnd->chest().setActionsPaused(false);
  testsupport::pumpUntil([&] { return firstDone.load(); });
  // When the first action ends it finds an id that isn't its own and leaves it. Clearing it would
  // let changes through while the second delete is still to come.
  EXPECT_EQ(worker->currentActionId(), secondId);
  EXPECT_TRUE(worker->shouldSupressNotification());

  auto outcome = qtest::run(second);
  EXPECT_EQ(outcome.result.value(), secondId);
  EXPECT_FALSE(worker->currentActionId().has_value());
  // A promise run again after its action ended settles and leaves the idle state alone.
  EXPECT_TRUE(qtest::run(second).result.isSuccess());
  EXPECT_FALSE(worker->shouldSupressNotification());
}

TEST_F(QuarantineTest, CancelAsksTheBackEndOnlyForAnActionRunning) {
  // With no current id there is nothing to name in a cancel call, so none is made.
  worker->cancelAction();
  EXPECT_EQ(backEnd->callCount("cancelWithAction"), 0U);

  put("a", 1);
  put("b", 2);
  worker->reloadData(false);
  backEnd->chest().setActionsPaused(true);
  auto promise = worker->delete_({item("a"), item("b")});
  std::optional<foundation::UUID> settled;
  promise->finally([&](auto result) {
    // A cancelled action still succeeds with its id, so `value()` is present here; the id is
    // copied before it crosses to the main queue.
    auto id = result.value();
    dispatch::DispatchQueue::main()->async([&, id] { settled = id; });
  });
  auto id = worker->currentActionId();
  // The back end is still paused, so the cancel arrives before either item is processed. That is
  // why both detections remain in the chest at the end.
  worker->cancelAction();
  EXPECT_EQ(backEnd->receivedCalls().back(), (koapi::simulator::ReceivedCall{"cancelWithAction", id->uuidString()}));
  backEnd->chest().setActionsPaused(false);
  testsupport::pumpUntil([&] { return settled.has_value(); });
  EXPECT_EQ(settled, id);
  EXPECT_EQ(backEnd->chest().count(), 2U);
  EXPECT_FALSE(worker->currentActionId().has_value());
}

TEST_F(QuarantineTest, ReleasingTheWorkerCancelsItsAction) {
  put("a", 1);
  worker->reloadData(false);
  auto promise = worker->delete_({item("a")});
  auto id = worker->currentActionId();
  // The promise was never run, yet its id is current, and so the release sends a cancel. The
  // promise is still held at this point, which shows that it does not keep the worker alive.
  worker.reset();
  EXPECT_EQ(backEnd->receivedCalls().back(), (koapi::simulator::ReceivedCall{"cancelWithAction", id->uuidString()}));
}

// The connection dropped while a delete is current: the screen's cancel hears of it, the release logs it.
TEST_F(QuarantineTest, AFailedCancelIsThrownByCancelActionAndLoggedByTheRelease) {
  put("a", 1);
  worker->reloadData(false);
  auto promise = worker->delete_({item("a")});
  const auto dropped = koapi::makeKOAPIError(koapi::KOAPIErrorCodes::serviceUnavailable);
  backEnd->failNextCall("cancelWithAction", dropped);
  // `ADD_FAILURE` records the failure without leaving the test, so the release below is checked
  // even when no error is thrown.
  try {
    worker->cancelAction();
    ADD_FAILURE() << "cancelAction() hid the back end's error";
  } catch (const foundation::NSError& error) {
    EXPECT_TRUE(qtest::isApiError(error, koapi::KOAPIErrorCodes::serviceUnavailable));
  }
  // An injected failure covers one call only, so it is set again for the cancel made by the
  // release. There the error has no caller to go to, and an exception leaving a destructor would
  // end the process.
  backEnd->failNextCall("cancelWithAction", dropped);
  worker.reset();  // must not end the process
  // Two calls show that the failed cancel left the action id current: the release found it and
  // tried again.
  EXPECT_EQ(backEnd->callCount("cancelWithAction"), 2U);
  EXPECT_TRUE(logged("Failed to cancel action"));
}

// The worker's release cancels the running action; the cancelled report still settles the promise.
TEST_F(QuarantineTest, AnActionSettlesWhenTheWorkerIsReleasedDuringIt) {
  put("a", 1);
  put("b", 2);
  worker->reloadData(false);
  backEnd->chest().setActionsPaused(true);
  auto promise = worker->delete_({item("a"), item("b")});
  auto id = worker->currentActionId();
  std::optional<toolkit::Result<foundation::UUID, foundation::AnyError>> outcome;
  promise->finally(
      [&](auto result) { dispatch::DispatchQueue::main()->async([&, result] { outcome.emplace(result); }); });
  // Waits until the back end really holds the action. Releasing the worker earlier would test an
  // action that had not started.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return backEnd->chest().waitingActions() == 1; }));
  worker.reset();
  backEnd->chest().setActionsPaused(false);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return outcome.has_value(); }));
  // The promise settles with the action's own id although its worker is gone, and nothing was
  // deleted.
  EXPECT_EQ(outcome->value(), id);
  EXPECT_EQ(backEnd->chest().count(), 2U);
}

TEST_F(QuarantineTest, SubmissionOutcomes) {
  put("a", 1);
  worker->reloadData(false);
  auto row = item("a");
  auto submit = [&] {
    return qtest::run(worker->sendToAnalyze(row, koapi::KOAPIDetectionSubmitTypes{1}, "false alarm"));
  };

  EXPECT_TRUE(submit().result.isSuccess());
  EXPECT_EQ(backEnd->chest().submissions().size(), 1U);

  // This error comes from the call itself, before any completion. The one set for
  // "virusLabCompletion" further down arrives later through the completion, and both must fail the
  // promise.
  backEnd->failNextCall("sendToVirusLabAs", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::notSupported));
  auto refused = submit();
  EXPECT_TRUE(qtest::isApiError(refused.result.error()->error(), koapi::KOAPIErrorCodes::notSupported));
  EXPECT_TRUE(logged("Failed to submit item to viruslab"));

  backEnd->failNextCall("virusLabCompletion", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::timedOut));
  EXPECT_TRUE(qtest::isApiError(submit().result.error()->error(), koapi::KOAPIErrorCodes::timedOut));
  // A completion that reports neither success nor an error still has to settle the promise, and it
  // does so with a code 1 error.
  backEnd->answerNextCallEmpty("virusLabCompletion");
  EXPECT_TRUE(qtest::isCode1(submit().result.error()->error()));
}

// A manager that answers a submission's completion and then refuses the call as well.
class DoubleAnsweringManager final : public koapi::KOAPIVirusScanManagerProtocol {
 public:
  std::optional<std::vector<std::shared_ptr<koapi::KOAPIVirusScanDetectionProtocol>>> getAllDetectionsInChest()
      override {
    return std::vector<std::shared_ptr<koapi::KOAPIVirusScanDetectionProtocol>>{};
  }
  std::optional<foundation::Number> getNumberOfItemsInChest() override { return std::nullopt; }
  void performWithAction(koapi::KOAPIDetectionActions,
                         std::vector<std::shared_ptr<koapi::KOAPIVirusScanDetectionProtocol>>,
                         std::shared_ptr<koapi::KOAPIVirusDetectionRestoreOptionsProtocol>, foundation::UUID,
                         ActionCompletion) override {}
  void cancelWithAction(foundation::UUID) override {}
  void sendToVirusLabAs(koapi::KOAPIDetectionSubmitTypes, std::shared_ptr<koapi::KOAPIVirusScanDetectionProtocol>,
                        const std::string&, SubmitCompletion completion) override {
    // The two answers carry different codes, so a test can tell which of them settled the promise.
    completion(false, koapi::makeKOAPIError(koapi::KOAPIErrorCodes::busy));
    throw koapi::makeKOAPIError(koapi::KOAPIErrorCodes::generalFailure);
  }
  void insertIntoChest(const std::string&, const std::string&, std::shared_ptr<foundation::Object>,
                       std::optional<std::string>, bool, koapi::KOAPIEventLog::ActionSource) override {}
};

TEST_F(QuarantineTest, ASubmissionSettlesOnce) {
  // The fixture's worker talks to the simulated back end, so this test makes its own around the
  // other manager. That manager lists no detections, so the row is built by hand.
  auto own = QuarantineModelWorker::create(
      clock, std::make_shared<qtest::SingleManagerFactory>(nullptr, std::make_shared<DoubleAnsweringManager>()));
  auto row = std::make_shared<QuarantineItem>(
      std::make_shared<koapi::simulator::SimulatedDetection>(9, "x", std::nullopt, std::nullopt), 0);
  int settled = 0;
  std::optional<foundation::AnyError> error;
  own->sendToAnalyze(row, koapi::KOAPIDetectionSubmitTypes{0}, "")->finally([&](auto result) {
    ++settled;
    error = result.error();
  });
  // No queue is pumped before this check: the completion and the throw both happen inside the
  // call. The first answer, `busy`, wins, and the later throw must not settle the promise again.
  EXPECT_EQ(settled, 1);
  EXPECT_TRUE(qtest::isApiError(error->error(), koapi::KOAPIErrorCodes::busy));
}

TEST_F(QuarantineTest, AddFileAndCount) {
  auto added = qtest::run(worker->addFile(foundation::URL::fileURLWithPath("/tmp/eicar.com"), "EICAR", nullptr,
                                          koapi::KOAPIEventLog::ActionSource{2}));
  ASSERT_TRUE(added.result.isSuccess());
  EXPECT_FALSE(added.onMainThread);
  EXPECT_EQ(backEnd->receivedCalls().back(),
            (koapi::simulator::ReceivedCall{"insertIntoChest", "/tmp/eicar.com EICAR 2"}));
  // The count is asked of the back end, not taken from the table, which was never loaded in this
  // test.
  EXPECT_EQ(qtest::run(worker->loadItemCount()).result.value(), 1U);

  backEnd->failNextCall("insertIntoChest", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::permissionDenied));
  auto refused = qtest::run(worker->addFile(foundation::URL::fileURLWithPath("/tmp/x"), "X", nullptr, {}));
  EXPECT_TRUE(qtest::isApiError(*refused.result.ifFailure(), koapi::KOAPIErrorCodes::permissionDenied));

  backEnd->failNextCall("getNumberOfItemsInChest", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::timedOut));
  EXPECT_TRUE(qtest::run(worker->loadItemCount()).result.isFailure());
  EXPECT_TRUE(logged("Failed to load items count: "));
}

// ----- The count watcher

class QuarantineWatcherTest : public qtest::BackEndTest {
 protected:
  void advance(double seconds) {
    clock->advance(seconds);
    dispatch::MainLoop::runUntilIdle();
  }
  void postChange() {
    backEnd->postNotification(std::string(koapi::KOAPIChestChangedNotification));
    drain();
  }
  // Counts the back-end calls for the number of items, which is how the test measures what a burst
  // of changes costs.
  std::size_t reads() const { return backEnd->callCount("getNumberOfItemsInChest"); }

  std::shared_ptr<testsupport::ManualTimeSource> clock = std::make_shared<testsupport::ManualTimeSource>();
};

TEST_F(QuarantineWatcherTest, FollowsTheCountWhileStarted) {
  backEnd->chest().insert("a", std::nullopt, std::nullopt);
  auto watcher = mosaicore::QuarantineItemsCountWatcher::create(clock, backEnd);
  // Before `start` the published count is 0, although the chest already holds one item.
  EXPECT_EQ(watcher->itemsCount()->get(), 0U);
  watcher->start();
  // A second `start` must not read again; the single read below is the one made by the first.
  watcher->start();
  EXPECT_EQ(watcher->itemsCount()->get(), 1U);
  EXPECT_EQ(reads(), 1U);

  // A burst costs one read, half a second after its first notification.
  backEnd->chest().insert("b", std::nullopt, std::nullopt);
  // Unlike the table's signal, the watcher's delay is not restarted by later changes. The first
  // post is at 0 and two more follow at 0.2, yet the read comes at 0.5: none at 0.49, one after
  // the next 0.01.
  postChange();
  advance(0.2);
  postChange();
  postChange();
  advance(0.29);
  EXPECT_EQ(reads(), 1U);
  advance(0.01);
  EXPECT_EQ(reads(), 2U);
  EXPECT_EQ(watcher->itemsCount()->get(), 2U);

  // A failed read keeps the count.
  backEnd->failNextCall("getNumberOfItemsInChest", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::busy));
  postChange();
  advance(0.5);
  EXPECT_EQ(watcher->itemsCount()->get(), 2U);

  // Stopping drops a pending read and publishes 0; later changes are not followed.
  postChange();
  // The change just posted would cause a fourth read. The total stays at three: one from `start`,
  // one from the burst and the one that failed.
  watcher->stop();
  EXPECT_EQ(watcher->itemsCount()->get(), 0U);
  postChange();
  advance(2);
  EXPECT_EQ(reads(), 3U);
}

// ----- Thread rules

using QuarantineThreadDeathTest = QuarantineWatcherTest;

// The table and the count watcher belong to the main thread: a call from another thread stops, naming
// the function.
TEST_F(QuarantineThreadDeathTest, TheTableAndTheWatcherStopWhenCalledOffTheMainThread) {
  // Without the checks the calls would simply return and each death expectation would fail. Google
  // Test runs suites whose names end in "DeathTest" before the others, which suits tests that fork
  // the process.
  if (!dispatch::kThreadChecks) GTEST_SKIP() << "thread checks are compiled out of this build";
  auto worker = QuarantineModelWorker::create(clock, backEnd);
  auto watcher = mosaicore::QuarantineItemsCountWatcher::create(clock, backEnd);
  auto offMain = [](const std::function<void()>& call) {
    std::thread other(call);
    other.join();
  };
  // The statement of `EXPECT_DEATH` runs in a child process, so the stop ends only the child and
  // the objects here stay as they were.
  EXPECT_DEATH(offMain([&] { worker->reloadData(false); }),
               "Fatal error: .*reloadData.* must be called on the main thread");
  EXPECT_DEATH(offMain([&] { watcher->start(); }), "Fatal error: .*start.* must be called on the main thread");
  // Started here, on the main thread, so that the next two calls meet a running watcher and the
  // thread check is what stops them.
  watcher->start();
  EXPECT_DEATH(offMain([&] { watcher->quarantineChanged(); }),
               "Fatal error: .*quarantineChanged.* must be called on the main thread");
  EXPECT_DEATH(offMain([&] { watcher->stop(); }), "Fatal error: .*stop.* must be called on the main thread");
  watcher->stop();
}

}  // namespace
