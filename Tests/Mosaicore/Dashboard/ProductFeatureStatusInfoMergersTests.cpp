/*
 * Drives the status-list mergers and the status requestor with in-memory sources and checks
 * exactly which lists or requests come out, and in what order. A test assigns to a source
 * observable, the merger under test recomputes, and a Recorder subscribed to its output notes the
 * names of the published list. A Recorder hears only changes made after it subscribes, so starting
 * contents are checked separately through get(). The threaded tests run the same path from several
 * threads and join them before reading results. The requestor tests compare one event log, which
 * holds both requests and disposals.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Mosaicore/Implementation/Dashboard/MCProductStatusRequestor.h"
#include "Mosaicore/Implementation/Dashboard/ProductFeatureStatusInfoMergers.h"
#include "Tests/Mosaicore/ApplicationStatus/FakeApplicationStatus.h"

namespace {

using ipmcontent::IPMContentPlacement;
using mosaicore::ProductFeatureMessageInfo;
using mosaicore::ProductFeatureStatusInfos;
using Type = ProductFeatureMessageInfo::Type;
using List = toolkit::Observable<ProductFeatureStatusInfos>;

// A status item that tests recognise by its name. Category and priority are fixed, so the type is
// the only part of the message info that can differ between two items.
class Item : public mosaicore::ProductFeatureStatusInfo {
 public:
  Item(std::string name, Type type) : name(std::move(name)), type_(type) {}
  ProductFeatureMessageInfo messageInfo() const override {
    return {mosaicore::FeatureCategories::security, type_, ProductFeatureMessageInfo::Priority::medium};
  }
  const std::string name;

 private:
  Type type_;
};

// A displayed message that is also a status item.
class MessageItem : public Item, public mosaicore::IPMContentDisplayedContext {
 public:
  explicit MessageItem(std::string name) : Item(std::move(name), Type::suggestion) {}
};

// Counts as displayed content but is no status item, which lets a test separate "something is
// displayed" from "something can be listed".
class PlainContext : public mosaicore::IPMContentDisplayedContext {};

std::shared_ptr<Item> item(const std::string& name, Type type = Type::error) {
  return std::make_shared<Item>(name, type);
}

std::shared_ptr<List> list(ProductFeatureStatusInfos items = {}) { return List::create(std::move(items), true); }

// The names of a published list, in order.
std::vector<std::string> names(const ProductFeatureStatusInfos& items) {
  std::vector<std::string> result;
  // The cast result is used without a null check, so every entry of a list passed here must be an
  // Item or derive from it.
  for (const auto& each : items) result.push_back(std::dynamic_pointer_cast<Item>(each)->name);
  return result;
}
using Names = std::vector<std::string>;

// Keeps the displayed contexts and the change signal apart: updated() carries only a bool, and an
// observer has to call data() to learn what is now displayed.
class PlacementStore : public mosaicore::IPMDisplayableContentPlacementStoring {
 public:
  std::shared_ptr<toolkit::RxObservable<bool>> updated() const override { return updated_; }
  std::vector<std::shared_ptr<mosaicore::IPMContentDisplayedContext>> data() const override { return contexts; }
  void invalidate(const ipmcontent::IPMContentMetadataProtocol&) override {}
  void clear() override { set({}); }

  void set(std::vector<std::shared_ptr<mosaicore::IPMContentDisplayedContext>> shown) {
    // The contexts are stored before the signal goes out, because an observer may read data()
    // while it is being notified. In the other order it would combine the previous contents.
    contexts = std::move(shown);
    // The value is already true from the second call on, yet the tests count on a notification
    // each time: replacing "m" with a plain context must still publish a new list.
    toolkit::assign(updated_, true);
  }
  std::vector<std::shared_ptr<mosaicore::IPMContentDisplayedContext>> contexts;

 private:
  std::shared_ptr<toolkit::Observable<bool>> updated_ = toolkit::Observable<bool>::create(false, true);
};

class Store : public mosaicore::IPMDisplayableContentStoring {
 public:
  // Every placement other than the dashboard shares the messages store.
  std::shared_ptr<mosaicore::IPMDisplayableContentPlacementStoring> operator[](
      IPMContentPlacement placement) const override {
    return placement == IPMContentPlacement::dashboard ? dashboard : messages;
  }
  std::shared_ptr<PlacementStore> dashboard = std::make_shared<PlacementStore>();
  std::shared_ptr<PlacementStore> messages = std::make_shared<PlacementStore>();
};

// Records every list a merger publishes.
struct Recorder {
  // The callback keeps a pointer to this Recorder, so the object has to stay where it was built
  // for as long as the subscription lives.
  explicit Recorder(const std::shared_ptr<toolkit::RxObservable<ProductFeatureStatusInfos>>& observable)
      : registration(observable->addObserver(
            {}, [this](const ProductFeatureStatusInfos& items, const ProductFeatureStatusInfos&) {
              published.push_back(names(items));
            })) {}
  // Ends the subscription before the members go away, since a later notification would write into
  // a destroyed vector.
  ~Recorder() { registration->dispose(); }
  // Declared ahead of the registration so that it is constructed first; the callback can then
  // append as soon as the subscription exists.
  std::vector<Names> published;
  std::shared_ptr<toolkit::Disposable> registration;
};

TEST(ProductFeatureFirstOfStatusInfoMergerTest, PublishesTheFirstNonEmptySourceAndNotifiesEveryChange) {
  auto a = item("a"), b = item("b"), c = item("c");
  // The empty first source is passed over, so the second supplies the whole result {a, b} and the
  // third's "c" stays hidden; the lists are not joined.
  auto first = list(), second = list({a, b}), third = list({c});
  auto merger = mosaicore::ProductFeatureFirstOfStatusInfoMerger::create({first, second, third});
  EXPECT_EQ(names(merger->statusInformation()->get()), (Names{"a", "b"}));

  Recorder recorder(merger->statusInformation());
  // Emptying the second source uncovers {c}, and emptying the third leaves nothing. Assigning an
  // empty list to the third again changes no contents but is still expected as another published
  // {}, so equal lists are not filtered out.
  toolkit::assign(second, ProductFeatureStatusInfos{});
  toolkit::assign(third, ProductFeatureStatusInfos{});
  toolkit::assign(third, ProductFeatureStatusInfos{});
  EXPECT_EQ(recorder.published, (std::vector<Names>{{"c"}, {}, {}}));

  // With no sources at all there is still a readable value, the empty list.
  EXPECT_TRUE(mosaicore::ProductFeatureFirstOfStatusInfoMerger::create({})->statusInformation()->get().empty());
}

// Two recomputations on different threads: the first one's notification is held at its first subscriber
// while the second stores and returns. Subscribers still hear the lists in the order they were stored.
TEST(ProductFeatureFirstOfStatusInfoMergerTest, SubscribersHearTheLastStoredListLast) {
  auto source = list();
  auto merger = mosaicore::ProductFeatureFirstOfStatusInfoMerger::create({source});
  // The first latch reports that delivery of "older" has begun, and the second keeps that delivery
  // stuck until "newer" has been stored.
  std::latch entered(1), release(1);
  std::atomic<int> calls{0};
  auto holder = merger->statusInformation()->addObserver({}, [&](const auto&, const auto&) {
    // Only the first notification blocks. Later ones must return before the latch, because
    // counting a std::latch below zero is undefined behaviour.
    if (calls++ > 0) return;
    entered.count_down();
    release.wait();
  });
  Recorder recorder(merger->statusInformation());

  std::thread first([&] { toolkit::assign(source, ProductFeatureStatusInfos{item("older")}); });
  // Past this point "older" is stored and its notification is being held, so the next assignment
  // is certain to overlap it.
  entered.wait();
  // Joined while the first notification is still held: the second assignment must return without
  // waiting for that delivery, or the test would hang here.
  std::thread([&] { toolkit::assign(source, ProductFeatureStatusInfos{item("newer")}); }).join();
  release.count_down();
  // Both writers have finished after this join, so the recorder's unlocked vector can be read from
  // the test thread.
  first.join();
  holder->dispose();
  EXPECT_EQ(names(merger->statusInformation()->get()), Names{"newer"});
  // Stops the test on an empty record, because back() on an empty vector is undefined.
  ASSERT_FALSE(recorder.published.empty());
  EXPECT_EQ(recorder.published.back(), Names{"newer"});
}

TEST(ProductFeatureStatusInfoIPMMergerTest, CombinesApplicationItemsWithDisplayedMessages) {
  auto store = std::make_shared<Store>();
  auto app = list({item("e", Type::error), item("s", Type::suggestion)});
  auto merger = mosaicore::ProductFeatureStatusInfoIPMMerger::create(app, store);
  // Nothing displayed: the application's items unchanged, suggestions included.
  EXPECT_EQ(names(merger->statusInformation()->get()), (Names{"e", "s"}));

  Recorder recorder(merger->statusInformation());
  // "m" is both displayed content and a status item, so it is appended after the application's
  // items while the suggestion "s" drops out, giving {e, m}.
  store->dashboard->set({std::make_shared<MessageItem>("m")});
  // A displayed message that is no status item adds nothing but still pushes the suggestions out.
  store->dashboard->set({std::make_shared<PlainContext>()});
  // The plain context is still displayed, so the suggestion "s2" is filtered from the new
  // application list and only "e2" is published.
  toolkit::assign(app, ProductFeatureStatusInfos{item("s2", Type::suggestion), item("e2")});
  // With nothing displayed the filter ends and "s2" returns at its original place ahead of "e2",
  // without the application list being assigned again.
  store->dashboard->clear();
  EXPECT_EQ(recorder.published, (std::vector<Names>{{"e", "m"}, {"e"}, {"e2"}, {"s2", "e2"}}));
}

TEST(ProductFeatureStatusInfoIPMMergerTest, WithoutApplicationItemsListsDashboardMessagesFirst) {
  auto store = std::make_shared<Store>();
  // A null application source is accepted and contributes no items.
  auto merger = mosaicore::ProductFeatureStatusInfoIPMMerger::create(nullptr, store);
  EXPECT_TRUE(merger->statusInformation()->get().empty());
  // The messages placement is filled before the dashboard, yet its "list1" must come last: the
  // order follows the placement, not the time of arrival. The plain context beside it is skipped.
  store->messages->set({std::make_shared<MessageItem>("list1"), std::make_shared<PlainContext>()});
  store->dashboard->set({std::make_shared<MessageItem>("dash1"), std::make_shared<MessageItem>("dash2")});
  EXPECT_EQ(names(merger->statusInformation()->get()), (Names{"dash1", "dash2", "list1"}));
}

// A source whose list a test can replace; set() assigns to the same observable that
// statusInformation() hands out, so subscribers are notified directly.
class Source : public mosaicore::MCProductFeatureStatusInfoSource {
 public:
  explicit Source(ProductFeatureStatusInfos items) : list_(list(std::move(items))) {}
  std::shared_ptr<toolkit::RxObservable<ProductFeatureStatusInfos>> statusInformation() const override { return list_; }
  void set(ProductFeatureStatusInfos items) { toolkit::assign(list_, std::move(items)); }

 private:
  std::shared_ptr<List> list_;
};

TEST(MCMergedStatusManagerTest, ConcatenatesSourcesAndFollowsReplacement) {
  auto first = std::make_shared<Source>(ProductFeatureStatusInfos{item("a")});
  auto second = std::make_shared<Source>(ProductFeatureStatusInfos{item("b"), item("c")});
  auto manager = mosaicore::MCMergedStatusManager::create({first, second});
  EXPECT_EQ(names(manager->statusInformation()->get()), (Names{"a", "b", "c"}));

  Recorder recorder(manager->statusInformation());
  // A change in one source republishes the full concatenation, {a2, b, c}, and not just the part
  // that changed.
  first->set({item("a2")});
  auto third = std::make_shared<Source>(ProductFeatureStatusInfos{item("d")});
  // Replacing the sources publishes {d} once and ends the subscriptions to the old ones, so the
  // two assignments below must leave no trace in the record.
  manager->setSources({third});
  first->set({item("ignored")});
  second->set({});
  EXPECT_EQ(recorder.published, (std::vector<Names>{{"a2", "b", "c"}, {"d"}}));
}

TEST(MCMergedStatusManagerTest, UpdateSourcesAddsSubscriptionsWithoutDroppingAny) {
  auto source = std::make_shared<Source>(ProductFeatureStatusInfos{item("a")});
  auto manager = mosaicore::MCMergedStatusManager::create({source});
  // create() already subscribed once and each of these calls adds another subscription, making
  // three. The single change below is therefore published three times with equal contents.
  manager->updateSources();
  manager->updateSources();
  Recorder recorder(manager->statusInformation());
  source->set({item("b")});
  EXPECT_EQ(recorder.published, (std::vector<Names>{{"b"}, {"b"}, {"b"}}));
}

// Mergers stacked on each other (first-of and message mergers under one manager), with sources assigned
// from several threads at once while another thread replaces the manager's sources with the same ones:
// every published list is a complete one, and the last one is the current combination of the sources.
TEST(MCMergedStatusManagerTest, StackedMergersStayConsistentUnderConcurrentSources) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::vector<std::shared_ptr<List>> lists;
  for (int t = 0; t < kThreads; ++t) lists.push_back(list());
  auto store = std::make_shared<Store>();
  // The first two lists feed this merger in priority order, so items from thread 1 can show only
  // while list 0 is empty.
  auto firstOf = mosaicore::ProductFeatureFirstOfStatusInfoMerger::create({lists[0], lists[1]});
  auto ipm = mosaicore::ProductFeatureStatusInfoIPMMerger::create(lists[2], store);
  auto tail = std::make_shared<Source>(ProductFeatureStatusInfos{});
  auto manager = mosaicore::MCMergedStatusManager::create({firstOf, ipm, tail});

  // Atomic because the observer runs on whichever thread triggers a publication, not on the test
  // thread.
  std::atomic<bool> broken{false};
  auto reader = manager->statusInformation()->addObserver(
      {}, [&](const ProductFeatureStatusInfos& items, const ProductFeatureStatusInfos&) {
        for (const auto& each : items) {
          if (!each) broken = true;
        }
      });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // The thread index is captured by value, since the loop changes it while earlier threads are
    // still running.
    writers.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Each assignment is a pair naming its thread and its round, so the final list shows whose
        // value survived and whether it was the last one written.
        ProductFeatureStatusInfos items{item("t" + std::to_string(t)), item("r" + std::to_string(round))};
        if (t == 3) {
          tail->set(items);
        } else {
          toolkit::assign(lists[static_cast<std::size_t>(t)], items);
        }
      }
    });
  }
  writers.emplace_back([&] {
    for (int round = 0; round < kRounds; ++round) manager->setSources({firstOf, ipm, tail});
  });
  // All writers, including the one replacing the sources, must be done before the final value is
  // read, as it is only settled then.
  for (auto& writer : writers) writer.join();
  reader->dispose();
  EXPECT_FALSE(broken);
  // Each list ends with its round 299 pair. Thread 1's pair stays hidden because list 0 is not
  // empty, so three pairs remain, in the order first-of, message merger, tail.
  EXPECT_EQ(names(manager->statusInformation()->get()), (Names{"t0", "r299", "t2", "r299", "t3", "r299"}));
}

// The application status's overall-state requests, recorded.
class StatusManager : public mosaicore::OverallApplicationStatusManaging {
 public:
  // Logs every dispose() call, repeats included, and logs nothing on destruction, so the events
  // show explicit disposals only. It refers to its owner, which must outlive it.
  struct Request : toolkit::Disposable {
    Request(StatusManager& owner, std::string name) : owner(owner), name(std::move(name)) {}
    void dispose() override { owner.events.push_back("dispose " + name); }
    StatusManager& owner;
    std::string name;
  };
  std::shared_ptr<toolkit::Disposable> requestState(mosaicore::OverallApplicationStates state,
                                                    const std::string& reason) override {
    // Any state other than alert is logged as "/warning".
    std::string name = reason + (state == mosaicore::OverallApplicationStates::alert ? "/alert" : "/warning");
    events.push_back("request " + name);
    return std::make_shared<Request>(*this, name);
  }
  std::vector<std::string> events;
};

// Hands out the same recording manager on each call and keeps it alive, so its events can still be
// read after the requestor is gone.
class RequestingStatus : public applicationstatustest::FakeApplicationStatus {
 public:
  std::shared_ptr<mosaicore::OverallApplicationStatusManaging> overallStatusManager() const override { return manager; }
  std::shared_ptr<StatusManager> manager = std::make_shared<StatusManager>();
};

TEST(MCProductStatusRequestorTest, HoldsOneRequestAtATime) {
  applicationstatustest::Registry registry;
  auto status = std::make_shared<RequestingStatus>();
  registry.register_(status, modulekit::ServiceName::ApplicationStatusProviding);
  {
    // The inner scope destroys the requestor before the events are compared, so the disposal of
    // its last request is part of the log.
    mosaicore::MCProductStatusRequestor requestor(registry);
    requestor.request(mosaicore::OverallApplicationStates::warning, "disk");
    // The held request is disposed before the new one is made, so "dispose disk/warning" comes
    // before "request shield/alert".
    requestor.request(mosaicore::OverallApplicationStates::alert, "shield");
    requestor.revoke();
    requestor.request(mosaicore::OverallApplicationStates::warning, "again");
  }
  // A revoked request stays held, disposed, until the next one replaces it; the last ends with the
  // requestor.
  EXPECT_EQ(status->manager->events,
            (std::vector<std::string>{"request disk/warning", "dispose disk/warning", "request shield/alert",
                                      "dispose shield/alert", "dispose shield/alert", "request again/warning",
                                      "dispose again/warning"}));
}

TEST(MCProductStatusRequestorDeathTest, StopsWithoutApplicationStatus) {
  applicationstatustest::Registry registry;
  // No status was registered, and constructing the requestor is enough to stop the process; no
  // request has to be made first.
  EXPECT_DEATH(mosaicore::MCProductStatusRequestor{registry}, "application-status service is not registered");
}

}  // namespace
