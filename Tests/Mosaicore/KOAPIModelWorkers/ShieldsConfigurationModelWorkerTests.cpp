/*
 * The tests cover the worker that keeps one observable per shield, from its first read through
 * notifications, reloads and writes to its release. The request given to `create` selects the
 * shields it reads and follows, and the bool after it makes a one-shot worker that does neither by
 * itself. Changes come from the back end's thread and reach the observables on the main thread, so
 * most checks first pump or drain the main loop. Two tests use the factory's `afterFirstRead` hook
 * to place a change exactly between the answer of the first read and its use, where an update
 * could be lost or overwritten.
 */
#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldsConfigurationModelWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Mosaicore/Implementation/KOErrorCodes.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/KOAPINotifications.h"
#include "Tests/Mosaicore/KOAPIModelWorkers/BackEndFixture.h"

namespace {

using koapi::KOAPIShieldsConfigReadRequest;
using workertest::BackEndTest;
using workertest::fileShieldChange;
using workertest::isEnabled;
using workertest::Worker;

using ShieldsConfigurationModelWorkerTest = BackEndTest;

// How many observables of the worker hold an object.
int filledObservables(const Worker& worker) {
  int filled = 0;
// Expands to one addition per row of the shield table, so a new shield is counted without a change
// here. The macro takes all five columns because the table passes them, but it uses only the
// first. A new row does change the total of 13 expected further down.
#define COUNT_FILLED(field, Protocol, request, reply, notification) filled += worker.field()->get() ? 1 : 0;
  MOSAICORE_SHIELD_ROWS(COUNT_FILLED)
#undef COUNT_FILLED
  return filled;
}

TEST_F(ShieldsConfigurationModelWorkerTest, FirstReadFillsTheRequestedShieldsAndLeavesTheOthersNil) {
  // Two shields are joined in one request and must be served by one back-end call. The count of 2
  // shows that all the other observables stayed nil.
  auto worker = Worker::create(KOAPIShieldsConfigReadRequest::webShield | KOAPIShieldsConfigReadRequest::firewall,
                               false, factory);
  EXPECT_TRUE(isEnabled(worker->webShieldConfiguration()->get()));
  EXPECT_TRUE(isEnabled(worker->firewallConfiguration()->get()));
  EXPECT_EQ(filledObservables(*worker), 2);
  EXPECT_EQ(backEnd->callCount("getShieldsConfigFor"), 1u);
}

TEST_F(ShieldsConfigurationModelWorkerTest, AOneShotWorkerReadsOnlyOnReloadAndNeverObserves) {
  auto worker = Worker::create(KOAPIShieldsConfigReadRequest::fileShield, true, factory);
  EXPECT_EQ(filledObservables(*worker), 0);
  EXPECT_EQ(backEnd->callCount("getShieldsConfigFor"), 0u);

  // `reloadData` works for a one-shot worker too, but its result may arrive later, so the test
  // pumps until the observable is filled.
  worker->reloadData();
  testsupport::pumpUntil([&] { return worker->fileShieldConfiguration()->get() != nullptr; });
  writeDirectly(fileShieldChange(false));
  drain();
  // The back end has the shield switched off by now. The worker still shows it on, because without
  // observers it keeps the value of its last reload.
  EXPECT_TRUE(isEnabled(worker->fileShieldConfiguration()->get())) << "a one-shot worker follows no notification";
}

TEST_F(ShieldsConfigurationModelWorkerTest, AChangeFromTheBackEndsThreadReachesOnlyItsObservableOnTheMainThread) {
  auto worker = Worker::create(KOAPIShieldsConfigReadRequest::all, false, factory);
  // The thread is recorded with the value, so a call on the wrong thread shows up in the
  // comparison below. Comparing the whole list also catches a second call.
  std::vector<std::pair<bool, bool>> calls;  // (enabled, on the main thread)
  std::atomic<int> webCalls{0};
  auto fileSubscription = worker->fileShieldConfiguration()->addObserver({}, [&](const auto& newValue, const auto&) {
    calls.emplace_back(isEnabled(newValue), dispatch::isMainThread());
  });
  auto webSubscription = worker->webShieldConfiguration()->addObserver({},
                                                                       [&](const auto&, const auto&) { ++webCalls; });

  writeDirectly(fileShieldChange(false));
  testsupport::pumpUntil([&] { return !calls.empty(); });
  EXPECT_EQ(calls, (std::vector<std::pair<bool, bool>>{{false, true}}));
  // Drained once more before the zero is checked, so that a late call to the web observer would
  // still be counted.
  drain();
  EXPECT_EQ(webCalls.load(), 0);
  // The one call is the first read. The new value is taken from the object inside the
  // notification, with no second read.
  EXPECT_EQ(backEnd->callCount("getShieldsConfigFor"), 1u) << "a notification calls the back end not at all";
  fileSubscription->dispose();
  webSubscription->dispose();
}

TEST_F(ShieldsConfigurationModelWorkerTest, NotificationsOfShieldsNotRequestedOrMalformedChangeNothing) {
  auto worker = Worker::create(KOAPIShieldsConfigReadRequest::fileShield, false, factory);
  auto before = worker->fileShieldConfiguration()->get();
  int calls = 0;
  auto subscription = worker->fileShieldConfiguration()->addObserver({}, [&](const auto&, const auto&) { ++calls; });
  const std::string fileName(koapi::KOAPIFileShieldConfigChangedNotification);
  // A genuine back-end object, but of the web shield's protocol. Posted under the file shield's
  // notification name, it must be turned down for its type, although its key is right.
  auto webObject =
      backEnd->createConfig()->getShieldsConfigFor(KOAPIShieldsConfigReadRequest::webShield)->webShieldConfig();
  backEnd->postNotification(fileName);
  backEnd->postNotification(fileName, foundation::UserInfo{});
  backEnd->postNotification(fileName, foundation::UserInfo{{koapi::KOAPIConfigurationKey, std::string("text")}});
  backEnd->postNotification(
      fileName, foundation::UserInfo{{koapi::KOAPIConfigurationKey, std::shared_ptr<foundation::Object>(webObject)}});
  // A mail change reaches a worker that was not built for the mail shield not at all.
  auto mail = std::make_shared<Worker::MailShieldConfig>();
  mail->setEnabled(foundation::Number(false));
  auto config = std::make_shared<Worker::Config>();
  config->setMailShieldConfig(mail);
  writeDirectly(config);
  drain();
  EXPECT_EQ(calls, 0);
  // Compares the object itself, so even a replacement with equal contents would fail.
  EXPECT_EQ(worker->fileShieldConfiguration()->get(), before);
  EXPECT_EQ(worker->mailShieldConfiguration()->get(), nullptr);
  subscription->dispose();
}

TEST_F(ShieldsConfigurationModelWorkerTest, OnlyAServicesStatusOfTrueReadsEverythingAgain) {
  // The request names no shield, yet the worker still makes its first read, which is the one call
  // counted below. It also listens for the services status, whatever shields were requested.
  auto worker = Worker::create(KOAPIShieldsConfigReadRequest(), false, factory);
  const std::string name(koapi::KOAPIServicesStatusNotification);
  const std::optional<foundation::UserInfo> ignored[] = {
      std::nullopt,
      foundation::UserInfo{},
      foundation::UserInfo{{koapi::KOAPIStatusKey, foundation::Number(false)}},
      foundation::UserInfo{{koapi::KOAPIStatusKey, std::string("true")}},
  };
  // The four ignored forms are no user info, user info without the key, the number false, and the
  // text "true". Only a number that is true may start a new read.
  for (const auto& userInfo : ignored) backEnd->postNotification(name, userInfo);
  drain();
  EXPECT_EQ(backEnd->callCount("getShieldsConfigFor"), 1u);

  // Every observable is assigned again, also where nothing changed.
  int calls = 0;
  // This shield was not requested either, but its observer must still be called once, because a
  // full read assigns every observable.
  auto subscription = worker->vpnKillSwitchConfiguration()->addObserver({}, [&](const auto&, const auto&) { ++calls; });
  backEnd->postNotification(name, foundation::UserInfo{{koapi::KOAPIStatusKey, foundation::Number(true)}});
  testsupport::pumpUntil([&] { return calls == 1; });
  EXPECT_EQ(backEnd->callCount("getShieldsConfigFor"), 2u);
  subscription->dispose();
}

TEST_F(ShieldsConfigurationModelWorkerTest, AFailedReadPublishesNilOnceAndLogsOneLine) {
  auto worker = Worker::create(KOAPIShieldsConfigReadRequest::all, false, factory);
  // Counts the nil values given to one observable. A failure that published nil twice would show
  // here as 2.
  int nils = 0;
  auto subscription = worker->secureDNSConfiguration()->addObserver(
      {}, [&](const auto& newValue, const auto&) { nils += newValue ? 0 : 1; });
  logs->clear();

  struct Case {
    const char* name;
    std::function<void()> inject;
  };
  const Case cases[] = {
      {"error",
       [&] { backEnd->failNextCall("getShieldsConfigFor", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::busy)); }},
      {"empty", [&] { backEnd->answerNextCallEmpty("getShieldsConfigFor"); }},
  };
  for (const Case& c : cases) {
    // The successful reload at the end of each round fills the observables again, so every case
    // starts from filled ones and needs its own count and an empty log.
    nils = 0;
    logs->clear();
    c.inject();
    worker->reloadData();
    testsupport::pumpUntil([&] { return nils == 1; });
    EXPECT_EQ(filledObservables(*worker), 0) << c.name;
    auto messages = logs->messages();
    // One line for the whole failed read, not one for each of the shields it leaves empty. Only
    // the start of the line is compared, because the cause after it differs between the two cases.
    ASSERT_EQ(messages.size(), 1u) << c.name;
    EXPECT_TRUE(messages[0].starts_with("Getting shields configuration failed: ")) << messages[0];
    // The next read works again.
    worker->reloadData();
    // The injected failure was used up by one call, so this read succeeds and fills all 13
    // observables, one for each row of the shield table.
    testsupport::pumpUntil([&] { return filledObservables(*worker) == 13; });
  }
  subscription->dispose();
}

TEST_F(ShieldsConfigurationModelWorkerTest, GetConfigurationPassesErrorsOnAndTurnsAnEmptyAnswerIntoCode1) {
  auto worker = Worker::create(KOAPIShieldsConfigReadRequest::fileShield, true, factory);
  // Only the next call fails. The error must reach the caller with its own domain and code, where
  // 5 is the code of `notFound`.
  backEnd->failNextCall("getShieldsConfigFor", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::notFound, "gone"));
  try {
    (void)worker->getConfiguration(KOAPIShieldsConfigReadRequest::webShield);
    ADD_FAILURE() << "no error";
  } catch (const foundation::NSError& error) {
    EXPECT_EQ(error.domain, koapi::KOAPIErrorDomain);
    EXPECT_EQ(error.code, 5);
  }
  // An answer without an error and without an object must not come back as a null configuration;
  // it is thrown as `operationFailed`.
  backEnd->answerNextCallEmpty("getShieldsConfigFor");
  try {
    (void)worker->getConfiguration(KOAPIShieldsConfigReadRequest::webShield);
    ADD_FAILURE() << "no error";
  } catch (const foundation::NSError& error) {
    EXPECT_TRUE(mosaicore::matches(mosaicore::KOErrorCodes::operationFailed, error));
  }
  // The request given, not the worker's own, is read.
  EXPECT_NE(worker->getConfiguration(KOAPIShieldsConfigReadRequest::webShield)->webShieldConfig(), nullptr);
}

TEST_F(ShieldsConfigurationModelWorkerTest, AWriteSettlesOnTheMainQueueAndTheNotificationThenUpdatesTheObservable) {
  auto worker = Worker::create(KOAPIShieldsConfigReadRequest::fileShield, false, factory);
  // The outcome only says that the write went through. The observable follows with the back end's
  // notification, so the test pumps once more before it expects the shield to be off.
  auto outcome = run(worker->setConfiguration(fileShieldChange(false), false));
  EXPECT_TRUE(outcome.ifSuccess());
  testsupport::pumpUntil([&] { return !isEnabled(worker->fileShieldConfiguration()->get()); });
}

TEST_F(ShieldsConfigurationModelWorkerTest, WriteFailuresAndCancelledAuthorisations) {
  auto worker = Worker::create(KOAPIShieldsConfigReadRequest::fileShield, true, factory);
  struct Case {
    foundation::NSError error;
    bool ignoreAuthCanceled;
    bool succeeds;
  };
  // The third row has a foreign domain and still succeeds when cancellations are ignored: the code
  // decides, not the domain. A denied permission is not forgiven, and a failure that is passed on
  // keeps its code.
  const Case cases[] = {
      {koapi::makeKOAPIError(koapi::KOAPIErrorCodes::authorizationCanceled), true, true},
      {koapi::makeKOAPIError(koapi::KOAPIErrorCodes::authorizationCanceled), false, false},
      {foundation::NSError("elsewhere", 9), true, true},
      {koapi::makeKOAPIError(koapi::KOAPIErrorCodes::permissionDenied), true, false},
  };
  for (const Case& c : cases) {
    backEnd->failNextCall("setWithShieldsConfig", c.error);
    auto outcome = run(worker->setConfiguration(fileShieldChange(false), c.ignoreAuthCanceled));
    EXPECT_EQ(bool(outcome.ifSuccess()), c.succeeds) << c.error.domain << " " << c.error.code;
    if (!c.succeeds && outcome.ifFailure()) {
      EXPECT_EQ(outcome.ifFailure()->code, c.error.code);
    }
  }
}

TEST_F(ShieldsConfigurationModelWorkerTest, AWriteRunsOncePerRunAndOutlivesItsWorker) {
  auto worker = Worker::create(KOAPIShieldsConfigReadRequest::fileShield, true, factory);
  // Making the promise writes nothing yet, and the promise does not keep the worker alive: the
  // weak pointer expires at once although `promise` still exists.
  auto promise = worker->setConfiguration(fileShieldChange(true), false);
  std::weak_ptr<Worker> weak = worker;
  worker.reset();
  EXPECT_TRUE(weak.expired());
  drain();
  EXPECT_EQ(backEnd->callCount("setWithShieldsConfig"), 0u) << "a promise not run writes nothing";
  EXPECT_TRUE(run(promise).ifSuccess());
  EXPECT_TRUE(run(promise).ifSuccess());
  // Each run performs the write again, so two runs give two calls, both after the worker has gone.
  EXPECT_EQ(backEnd->callCount("setWithShieldsConfig"), 2u);
}

TEST_F(ShieldsConfigurationModelWorkerTest, AReleasedWorkerIsNotKeptAliveAndIgnoresLaterNotifications) {
  auto worker = Worker::create(KOAPIShieldsConfigReadRequest::all, false, factory);
  std::weak_ptr<Worker> weak = worker;
  worker.reset();
  EXPECT_TRUE(weak.expired()) << "the observers hold the worker weakly";
  // With the worker gone, this change must find nobody to deliver to; the drain runs whatever its
  // notification has queued.
  writeDirectly(fileShieldChange(false));
  drain();
}

// The lost update: a change the back end posts after the read has taken its answer, before the worker
// would otherwise have registered its observers, still reaches the observable.
TEST_F(ShieldsConfigurationModelWorkerTest, AChangePostedRightAfterTheFirstReadIsNotLost) {
  // Registered before the worker's observer, on the posting thread: it tells the hook that the post has
  // happened, before the post goes on to the worker's observer on the main queue.
  std::atomic<bool> posted{false};
  // With no queue given, the witness is called directly on the thread that posts. Its flag can
  // therefore be set while the main thread is held in the hook.
  toolkit::NotificationCenterObserving witness(std::string(koapi::KOAPIFileShieldConfigChangedNotification), nullptr,
                                               [&](const foundation::Notification&) { posted = true; });
  // Holds `create` inside its first read until the change has been posted. An observer registered
  // only after the read would miss this notification, and the last `pumpUntil` of the test would
  // never see the shield go off.
  factory->afterFirstRead = [&] {
    writeDirectly(fileShieldChange(false));
    while (!posted) std::this_thread::yield();
  };

  auto worker = Worker::create(KOAPIShieldsConfigReadRequest::fileShield, false, factory);
  // The main loop has not run since the post, so the notification is still waiting and the older
  // answer of the read is what shows. Pumping then applies the change.
  EXPECT_TRUE(isEnabled(worker->fileShieldConfiguration()->get())) << "the read answered the state before the change";
  testsupport::pumpUntil([&] { return !isEnabled(worker->fileShieldConfiguration()->get()); });
}

// A worker built on a background thread: the change notification reaches the observable on the main
// thread while the first read is still on its way; the read's older answer must not replace it.
TEST_F(ShieldsConfigurationModelWorkerTest, AReadThatLandsAfterANewerNotificationIsDropped) {
  std::atomic<bool> delivered{false};
  // Declared outside the hook that fills it, because it has to go on observing after the hook's
  // assignment and until the change is delivered.
  std::unique_ptr<toolkit::NotificationCenterObserving> witness;
  factory->afterFirstRead = [&] {
    // Registered after the worker's own observer, so it runs after the worker has taken the change.
    witness = std::make_unique<toolkit::NotificationCenterObserving>(
        std::string(koapi::KOAPIFileShieldConfigChangedNotification), foundation::OperationQueue::main(),
        [&](const foundation::Notification&) { delivered = true; });
    // The hook runs on the builder thread and waits for the main thread, which pumps in the
    // meantime. If the worker were built on the main thread, this wait would never end, since
    // nothing could deliver the change.
    writeDirectly(fileShieldChange(false));
    while (!delivered) std::this_thread::yield();  // the main thread delivers it meanwhile
  };

  std::shared_ptr<Worker> worker;
  std::atomic<bool> built{false};
  std::thread builder([&] {
    worker = Worker::create(KOAPIShieldsConfigReadRequest::fileShield, false, factory);
    built = true;
  });
  // This pumping does two things: it delivers the change the hook is waiting for, and it takes in
  // whatever the builder queues for the main thread.
  testsupport::pumpUntil([&] { return built.load(); });
  // Joined before `worker` is used, because the builder thread assigns it.
  builder.join();
  drain();
  // The read answered "on" before the change and landed after it. The worker must recognise that
  // answer as older and keep "off".
  EXPECT_FALSE(isEnabled(worker->fileShieldConfiguration()->get()));
  witness.reset();
}

using ShieldsConfigurationModelWorkerDeathTest = BackEndTest;

// `EXPECT_DEATH` runs its statement in a child process, so the test itself goes on after each
// stop. GoogleTest runs suites whose names end in "DeathTest" before the others, while few threads
// exist yet.
TEST_F(ShieldsConfigurationModelWorkerDeathTest, BuildingWithoutAManagerStops) {
  // Without a manager the worker ends the process with a message instead of throwing, even when it
  // is one-shot and would not read. The second check needs no injected answer, because a null
  // factory already stops it earlier.
  backEnd->answerNextCallEmpty("createConfig");
  EXPECT_DEATH((void)Worker::create(KOAPIShieldsConfigReadRequest::all, true, factory),
               "back end answered no configuration manager");
  EXPECT_DEATH((void)Worker::create(KOAPIShieldsConfigReadRequest::all, true, nullptr), "No back-end factory");
}

}  // namespace
