/*
 * These tests build a ransomware worker on a simulated back end and follow data both ways: reads
 * and notifications into the worker's observables and extension model, and writes out to the back
 * end. A worker created with `false` reads rules and configuration while it is being built and
 * then follows change notifications; one created with `true` does neither and serves for writes
 * and direct reads. A write does not touch the observables itself: the back end posts a change,
 * and a block on the main queue applies it. The tests therefore run the main loop, with `drain` or
 * `pumpUntil`, between a change and the check of its effect.
 */
#include "Mosaicore/Implementation/KOAPIModelWorkers/RansomwareConfigModelWorker.h"

#include <gtest/gtest.h>

#include "Mosaicore/Implementation/KOErrorCodes.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/KOAPINotifications.h"
#include "Platform/KOAPI/Simulator/SimulatedSettings.h"
#include "Tests/Mosaicore/KOAPIModelWorkers/BackEndFixture.h"

namespace {

using Category = koapi::KOAPIRansomwareExtensionCategories;
using mosaicore::RansomwareConfigModelWorker;
using Strings = std::vector<std::string>;
using workertest::isEnabled;

// The simulated back end with small categories: documents {doc, pdf}, photos {jpg, png, heic} and an
// empty system category.
class RansomwareConfigModelWorkerTest : public workertest::BackEndTest {
 protected:
  // The small lists are set before a test builds its model or worker, because the expected flags
  // and the order of the extensions depend on them. The base set-up comes first, since these lines
  // already use its `backEnd`.
  void SetUp() override {
    BackEndTest::SetUp();
    backEnd->ransomware().setExtensionsForCategory(Category::documents, {"doc", "pdf"});
    backEnd->ransomware().setExtensionsForCategory(Category::photos, {"jpg", "png", "heic"});
    backEnd->ransomware().setExtensionsForCategory(Category::system, {});
  }

  // Sets the back end's protected extensions without going through a worker.
  void protectDirectly(const Strings& extensions) {
    // Extensions are added to those already protected, not put in their place. The back end also
    // posts its change notification for this call, so a test that wants a quiet start drains
    // before it builds a worker.
    backEnd->createRansomwareManager()->addWithProtectedExtensions(extensions);
  }

  // Details of the latest call of that name. The loop has no early exit, so a later match replaces
  // an earlier one. The start value "(none)" keeps a call that was never received apart from one
  // received with an empty list, whose details are "".
  std::string lastDetails(const std::string& call) const {
    std::string details = "(none)";
    for (const auto& received : backEnd->receivedCalls()) {
      if (received.name == call) details = received.details;
    }
    return details;
  }
};

// Names the positions of the flag array, so that a case cannot mix them up unnoticed. The order
// must stay that of `protectedCategories` in the model's state, because the arrays are compared
// element by element.
std::array<bool, 8> flags(bool archives, bool audio, bool database, bool disc, bool documents, bool photos, bool videos,
                          bool system) {
  return {archives, audio, database, disc, documents, photos, videos, system};
}

// A category counts as protected when the list holds every one of its extensions, which an empty
// category fulfils with no list at all. User extensions are what remains after the fully protected
// categories are taken out. For example, {"png", "doc", "jpg"} lacks "pdf" for documents and
// "heic" for photos, so neither flag is set and all three stay user extensions, in the given
// order.
TEST_F(RansomwareConfigModelWorkerTest, CategoryFlagsAndUserExtensions) {
  mosaicore::RansomwareExtensionsModel model(factory);
  struct Case {
    const char* name;
    Strings protectedExtensions;
    std::array<bool, 8> flags;
    Strings userExtensions;
  };
  // The system flag is true in both expectations because `SetUp` gave that category no extensions.
  // The categories `SetUp` leaves alone are expected to be false throughout.
  const auto onlySystem = flags(false, false, false, false, false, false, false, true);
  const auto documents = flags(false, false, false, false, true, false, false, true);
  const Case cases[] = {
      {"nothing protected: only the empty category counts", {}, onlySystem, {}},
      {"a full category and one extension of none", {"xyz", "pdf", "doc"}, documents, {"xyz"}},
      {"a category short of one extension", {"png", "doc", "jpg"}, onlySystem, {"png", "doc", "jpg"}},
      {"duplicates stay", {"xyz", "doc", "xyz", "pdf"}, documents, {"xyz", "xyz"}},
      {"case matters", {"DOC", "pdf"}, onlySystem, {"DOC", "pdf"}},
  };
  for (const Case& c : cases) {
    // One model serves all cases, so each update must replace the state of the one before. The
    // step from the duplicates case to the last one shows it: documents must go from protected
    // back to unprotected.
    model.updateProtectedExtensions(c.protectedExtensions);
    EXPECT_EQ(model.state().protectedCategories, c.flags) << c.name;
    EXPECT_EQ(model.userExtensions(), c.userExtensions) << c.name;
  }
  // `isCategoryProtected` judges the list it is given, not the model's state. The state still
  // comes from {"DOC", "pdf"} here, yet {"pdf", "doc"} makes documents protected, whatever the
  // order of the list.
  EXPECT_TRUE(model.isCategoryProtected(Category::system, {}));
  EXPECT_FALSE(model.isCategoryProtected(Category::documents, {}));
  EXPECT_TRUE(model.isCategoryProtected(Category::documents, {"pdf", "doc"}));
}

TEST_F(RansomwareConfigModelWorkerTest, FirstReadFillsRulesFlagsAndConfiguration) {
  // Protected and drained before the worker exists, so its values can only come from its own first
  // read and not from this change's notification.
  protectDirectly({"doc", "pdf", "xyz"});
  drain();
  auto worker = RansomwareConfigModelWorker::create(false, factory);
  // No pumping is needed before these checks: the first read has filled the observables by the
  // time `create` returns. It is an ASSERT because the next line dereferences the rules.
  ASSERT_NE(worker->rsRules()->get(), nullptr);
  EXPECT_EQ(worker->rsRules()->get()->protectedFileExtensions(), (Strings{"doc", "pdf", "xyz"}));
  EXPECT_TRUE(worker->rsExtensions()->documentsProtected());
  EXPECT_EQ(worker->rsExtensions()->userExtensions(), Strings{"xyz"});
  EXPECT_TRUE(isEnabled(worker->rsConfiguration()->get()));
  // Gives the category's whole list, although no photo extension is protected in this test.
  EXPECT_EQ(worker->extensions(Category::photos), (Strings{"jpg", "png", "heic"}));
}

// The line names the failed read and then its cause: the back end's error, or `operationFailed` for an
// empty answer.
TEST_F(RansomwareConfigModelWorkerTest, AFailedReadPublishesNilAndLogsItsLineWithTheCause) {
  // With both document extensions protected beforehand, `documentsProtected` shows whether the
  // rules reached the extension model: true after a good rules read, false after a failed one.
  protectDirectly({"doc", "pdf"});
  drain();
  struct Case {
    const char* name;
    std::function<void()> inject;
    // Tells which of the two reads survives: true where the configuration read is the one that
    // fails, false where the rules read fails.
    bool rulesRead;
    std::string line;
  };
  const std::string busy = ": " + koapi::makeKOAPIError(koapi::KOAPIErrorCodes::busy).description();
  const std::string empty = ": " + mosaicore::nserror(mosaicore::KOErrorCodes::operationFailed).description();
  const Case cases[] = {
      {"rules error", [&] { backEnd->failNextCall("getRules", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::busy)); },
       false, "Ransomware rules load failed" + busy},
      {"rules empty", [&] { backEnd->answerNextCallEmpty("getRules"); }, false, "Ransomware rules load failed" + empty},
      {"configuration error",
       [&] {
         backEnd->failNextCall("getRansomwareShieldConfiguration", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::busy));
       },
       true, "Ransomware config load failed" + busy},
      {"configuration empty", [&] { backEnd->answerNextCallEmpty("getRansomwareShieldConfiguration"); }, true,
       "Ransomware config load failed" + empty},
  };
  for (const Case& c : cases) {
    logs->clear();
    // The failure has to be in place before `create`, since both reads happen while the worker is
    // built. It applies to the next call of that name only, so nothing is carried into the
    // following case.
    c.inject();
    auto worker = RansomwareConfigModelWorker::create(false, factory);
    EXPECT_EQ(worker->rsRules()->get() != nullptr, c.rulesRead) << c.name;
    // Exactly one observable is nil in each case: the configuration is nil just when the rules
    // were read, and the other way round.
    EXPECT_EQ(worker->rsConfiguration()->get() == nullptr, c.rulesRead) << c.name << ": the other read goes on";
    EXPECT_EQ(worker->rsExtensions()->documentsProtected(), c.rulesRead) << c.name;
    // The whole log is compared, so a second line would fail the test as well. The ASSERT also
    // guarantees that `records()[0]` exists on the next line.
    ASSERT_EQ(logs->messages(), Strings{c.line}) << c.name;
    EXPECT_EQ(logs->records()[0].level, logging::CoreLogger::Level::error);
  }
}

// One notification carrying both keys: the configuration is taken first, then the rules, whose
// subscriber already finds the extension model matching them.
TEST_F(RansomwareConfigModelWorkerTest, ANotificationWithBothKeysUpdatesConfigurationThenRulesOnTheMainThread) {
  auto worker = RansomwareConfigModelWorker::create(false, factory);
  std::vector<std::string> order;
  auto configurationSubscription = worker->rsConfiguration()->addObserver({}, [&](const auto& value, const auto&) {
    EXPECT_TRUE(dispatch::isMainThread());
    order.push_back(isEnabled(value) ? "configuration on" : "configuration off");
  });
  // This subscriber looks at the extension model instead of the value it receives. A plain "rules"
  // entry would mean that the rules were published before the model was brought up to date.
  auto rulesSubscription = worker->rsRules()->addObserver({}, [&](const auto&, const auto&) {
    EXPECT_TRUE(dispatch::isMainThread());
    order.push_back(worker->rsExtensions()->documentsProtected() ? "rules with documents" : "rules");
  });
  logs->clear();

  // The objects are made by hand and posted without changing the back end's own state, so the
  // values seen can only come from the notification.
  auto configuration = std::make_shared<koapi::simulator::SimulatedRansomwareShieldConfiguration>();
  configuration->enabled_ = foundation::Number(false);
  auto rules = std::make_shared<koapi::simulator::SimulatedRansomwareShieldRules>();
  rules->protectedFileExtensions_ = {"pdf", "doc"};
  backEnd->postNotification(
      std::string(koapi::KOAPIRansomwareShieldConfigChangedNotification),
      foundation::UserInfo{{koapi::KOAPIConfigurationKey, std::shared_ptr<foundation::Object>(configuration)},
                           {koapi::KOAPIExceptionsKey, std::shared_ptr<foundation::Object>(rules)}});
  testsupport::pumpUntil([&] { return order.size() == 2; });
  EXPECT_EQ(order, (Strings{"configuration off", "rules with documents"}));
  EXPECT_EQ(logs->messages(), (Strings{"Ransomware configuration changed.", "Rules configuration changed."}));
  // Both closures refer to the local `order`, so the subscriptions end while it still exists.
  configurationSubscription->dispose();
  rulesSubscription->dispose();
}

TEST_F(RansomwareConfigModelWorkerTest, NotificationsWithoutUsableObjectsChangeNothing) {
  auto worker = RansomwareConfigModelWorker::create(false, factory);
  int calls = 0;
  // Both observables feed one counter, so a single zero covers them both.
  auto subscription = worker->rsRules()->addObserver({}, [&](const auto&, const auto&) { ++calls; });
  auto otherSubscription = worker->rsConfiguration()->addObserver({}, [&](const auto&, const auto&) { ++calls; });
  logs->clear();
  const std::string name(koapi::KOAPIRansomwareShieldConfigChangedNotification);
  auto rules = std::shared_ptr<foundation::Object>(
      std::make_shared<koapi::simulator::SimulatedRansomwareShieldRules>());
  backEnd->postNotification(name);
  backEnd->postNotification(name, foundation::UserInfo{});
  // Each object under the other's key, and text.
  backEnd->postNotification(name, foundation::UserInfo{{koapi::KOAPIConfigurationKey, rules},
                                                       {koapi::KOAPIExceptionsKey, std::string("doc")}});
  // There is no event to wait for when nothing should happen, so all pending work is run before
  // the zero is checked.
  drain();
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(logs->messages().empty());
  subscription->dispose();
  otherSubscription->dispose();
}

TEST_F(RansomwareConfigModelWorkerTest, WritesReachTheBackEndWithTheirArgumentsAndTheNotificationFollows) {
  auto worker = RansomwareConfigModelWorker::create(false, factory);
  struct Case {
    std::function<mosaicore::WritePromise()> write;
    const char* call;
    const char* details;
  };
  // Category writes go out as extension writes: photos becomes "jpg, png, heic". The empty system
  // category still causes a call, with an empty list. The order of the rows matters too, because
  // they share one back end and leave "xyz" protected for the checks after the loop.
  const Case cases[] = {
      {[&] {
         return worker->protectDirectories({"/a", "/b"}, false);
       },
       "addWithProtectedDirectories", "/a, /b"},
      {[&] { return worker->unprotectDirectories({"/a"}, false); }, "removeWithProtectedDirectories", "/a"},
      {[&] {
         return worker->protectExtensions({"xyz", "doc"}, false);
       },
       "addWithProtectedExtensions", "xyz, doc"},
      {[&] { return worker->unprotectExtensions({"doc"}, false); }, "removeWithProtectedExtensions", "doc"},
      {[&] { return worker->protect(Category::photos, false); }, "addWithProtectedExtensions", "jpg, png, heic"},
      {[&] { return worker->unprotect(Category::photos, false); }, "removeWithProtectedExtensions", "jpg, png, heic"},
      {[&] { return worker->protect(Category::system, false); }, "addWithProtectedExtensions", ""},
      {[&] { return worker->trust({"com.example.app"}, false); }, "addWithTrustedApplications", "com.example.app"},
      {[&] { return worker->untrust({"com.example.app"}, false); }, "removeWithTrustedApplications", "com.example.app"},
  };
  for (const Case& c : cases) {
    // Several rows use the same call name, so the test checks for one more call than before and
    // not for a fixed total.
    const std::size_t before = backEnd->callCount(c.call);
    EXPECT_TRUE(run(c.write()).ifSuccess()) << c.call;
    EXPECT_EQ(backEnd->callCount(c.call), before + 1) << c.call;
    EXPECT_EQ(lastDetails(c.call), c.details) << c.call;
  }
  // The rules arrive with the back end's notification, and the model follows them.
  ASSERT_TRUE(run(worker->protect(Category::documents, false)).ifSuccess());
  // A successful write does not mean that the model has changed yet; that takes the notification.
  // From the rows above only "xyz" is left, since "doc" and the photos were removed again, and
  // protecting documents appends "doc" and "pdf". "xyz" is thus the one user extension.
  testsupport::pumpUntil([&] { return worker->rsExtensions()->documentsProtected(); });
  EXPECT_EQ(worker->rsRules()->get()->protectedFileExtensions(), (Strings{"xyz", "doc", "pdf"}));
  EXPECT_EQ(worker->rsExtensions()->userExtensions(), Strings{"xyz"});

  auto change = std::make_shared<workertest::Worker::RansomwareConfiguration>(false);
  ASSERT_TRUE(run(worker->set(change, false)).ifSuccess());
  testsupport::pumpUntil([&] { return !isEnabled(worker->rsConfiguration()->get()); });
}

TEST_F(RansomwareConfigModelWorkerTest, WriteFailuresAndCancelledAuthorisations) {
  auto worker = RansomwareConfigModelWorker::create(true, factory);
  struct Case {
    foundation::NSError error;
    bool ignoreAuthCanceled;
    bool succeeds;
  };
  // Ignoring cancellations turns only a cancelled authorisation into success. The same error fails
  // when the flag is off, and a denied permission fails even when it is on.
  const Case cases[] = {
      {koapi::makeKOAPIError(koapi::KOAPIErrorCodes::authorizationCanceled), true, true},
      {koapi::makeKOAPIError(koapi::KOAPIErrorCodes::authorizationCanceled), false, false},
      {koapi::makeKOAPIError(koapi::KOAPIErrorCodes::permissionDenied), true, false},
  };
  for (const Case& c : cases) {
    backEnd->failNextCall("addWithProtectedExtensions", c.error);
    auto outcome = run(worker->protect(Category::documents, c.ignoreAuthCanceled));
    EXPECT_EQ(bool(outcome.ifSuccess()), c.succeeds) << c.error.code << " " << c.ignoreAuthCanceled;
    // An outcome that wrongly succeeded has already been reported one line above, so the check for
    // a failure only prevents a null access.
    if (!c.succeeds && outcome.ifFailure()) {
      EXPECT_EQ(outcome.ifFailure()->domain, koapi::KOAPIErrorDomain);
      EXPECT_EQ(outcome.ifFailure()->code, c.error.code);
    }
  }
  backEnd->failNextCall("setWithRansomwareShieldConfig", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::busy));
  auto failed = run(worker->set(std::make_shared<workertest::Worker::RansomwareConfiguration>(true), false));
  ASSERT_TRUE(failed.ifFailure());
  // 11 is the code of the `busy` error injected above: it arrives unchanged.
  EXPECT_EQ(failed.ifFailure()->code, 11);
}

TEST_F(RansomwareConfigModelWorkerTest, AOneShotWorkerNeverReadsOrObservesButWrites) {
  auto worker = RansomwareConfigModelWorker::create(true, factory);
  EXPECT_EQ(backEnd->callCount("getRules"), 0u);
  EXPECT_EQ(backEnd->callCount("getRansomwareShieldConfiguration"), 0u);
  // The write makes the back end post a change, and draining gives it time to arrive. The
  // observables must still be nil afterwards, which shows that this worker does not listen.
  ASSERT_TRUE(run(worker->protect(Category::documents, false)).ifSuccess());
  drain();
  EXPECT_EQ(worker->rsRules()->get(), nullptr);
  EXPECT_EQ(worker->rsConfiguration()->get(), nullptr);
  // With rules taken in, this flag would be true even for an empty list, because the system
  // category has no extensions. False therefore means that no rules reached the model.
  EXPECT_FALSE(worker->rsExtensions()->systemProtected()) << "the model keeps its initial values";
  // `getConfiguration` asks the back end directly and returns the answer, so it works although the
  // observable stays nil. An empty answer is thrown as `operationFailed`.
  EXPECT_TRUE(isEnabled(worker->getConfiguration()));
  backEnd->answerNextCallEmpty("getRansomwareShieldConfiguration");
  try {
    (void)worker->getConfiguration();
    ADD_FAILURE() << "no error";
  } catch (const foundation::NSError& error) {
    EXPECT_TRUE(mosaicore::matches(mosaicore::KOErrorCodes::operationFailed, error));
  }
}

TEST_F(RansomwareConfigModelWorkerTest, AReleasedWorkerIgnoresLaterNotificationsAndQueuedBlocksKeepItUntilTheyRun) {
  auto worker = RansomwareConfigModelWorker::create(false, factory);
  std::weak_ptr<RansomwareConfigModelWorker> weak = worker;
  // A notification taken on the posting thread while the worker lives: its main-queue block holds it.
  protectDirectly({"doc"});
  // Waits for the posting side only. The worker's block is then queued but has not run, because
  // the main loop is not turned before `runUntilIdle`.
  backEnd->waitForPostedNotifications();
  // This was the test's only strong reference, so what keeps the worker alive now is the queued
  // block. Running the block releases it, and the later change must find no worker to call.
  worker.reset();
  EXPECT_FALSE(weak.expired());
  dispatch::MainLoop::runUntilIdle();
  EXPECT_TRUE(weak.expired());
  protectDirectly({"pdf"});
  drain();
}

}  // namespace
