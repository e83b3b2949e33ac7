#include "IPMContent/Implementation/Content/IPMDisplayableContentStorage.h"

#include <atomic>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IPMContentRoadSupport.h"

namespace ipmcontent {
namespace {

using testing::context;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::names;
using testing::roadItem;

// Counts the pulses of a placement store and remembers the values they carried.
struct PulseRecorder {
  explicit PulseRecorder(const IPMDisplayableContentPlacementStoring& store,
                         toolkit::ObserverRegistrationOptions options = {}) {
    registration = store.updated()->addObserver(options,
                                                [this](const bool& value, const bool&) { values.push_back(value); });
  }
  ~PulseRecorder() { registration->dispose(); }
  std::shared_ptr<toolkit::Disposable> registration;
  std::vector<bool> values;
};

TEST(IPMDisplayableContentStorageTest, ContainerHasDistinctEmptyStoresThatLookupsShare) {
  IPMDisplayableContentStorage storage;
  auto dashboard = storage[IPMContentPlacement::dashboard];
  auto messages = storage[IPMContentPlacement::messages];
  EXPECT_NE(dashboard, messages);
  for (const auto& store : {dashboard, messages}) {
    EXPECT_FALSE(store->updated()->get());
    EXPECT_THAT(store->data(), IsEmpty());
  }
  EXPECT_EQ(storage.impl(IPMContentPlacement::dashboard), dashboard);
  EXPECT_EQ(storage[IPMContentPlacement::messages], messages);
}

TEST(IPMDisplayableContentStorageTest, EveryChangePulsesAndOnlyARemovingInvalidateDoes) {
  IPMDisplayableContentStorage storage;
  auto store = storage.impl(IPMContentPlacement::messages);
  PulseRecorder fresh(*store, toolkit::ObserverRegistrationOptions::invokeNow);
  EXPECT_THAT(fresh.values, ElementsAre(false));

  store->insert(context("first A"), roadItem("A"));
  store->insert(context("B"), roadItem("B"));
  store->insert(context("second A"), roadItem("A"));
  // The second context under "A" replaces the first and keeps its place.
  EXPECT_THAT(names(*store), ElementsAre("second A", "B"));
  EXPECT_EQ(fresh.values.size(), 4u);

  store->invalidate(roadItem("never inserted"));
  EXPECT_EQ(fresh.values.size(), 4u);
  EXPECT_THAT(names(*store), ElementsAre("second A", "B"));

  store->invalidate(roadItem("A"));
  EXPECT_THAT(names(*store), ElementsAre("B"));
  store->clear();
  store->clear();  // already empty: still a pulse
  EXPECT_THAT(store->data(), IsEmpty());
  EXPECT_THAT(fresh.values, ElementsAre(false, true, true, true, true, true, true));
  // The other placement saw none of it.
  EXPECT_FALSE(storage[IPMContentPlacement::dashboard]->updated()->get());
}

TEST(IPMDisplayableContentStorageTest, ReplaceCopiesTheOtherStore) {
  IPMDisplayableContentStorage mine;
  IPMDisplayableContentStorage theirs;
  auto target = mine.impl(IPMContentPlacement::dashboard);
  auto source = theirs.impl(IPMContentPlacement::dashboard);
  target->insert(context("old"), roadItem("old"));
  source->insert(context("A"), roadItem("A"));
  source->insert(context("B"), roadItem("B"));
  PulseRecorder pulses(*target);

  target->replace(*source);
  source->insert(context("C"), roadItem("C"));
  source->invalidate(roadItem("A"));

  EXPECT_THAT(names(*target), ElementsAre("A", "B"));
  EXPECT_THAT(names(*source), ElementsAre("B", "C"));
  EXPECT_THAT(pulses.values, ElementsAre(true));

  target->replace(*target);  // with itself: unchanged, one pulse, no deadlock
  EXPECT_THAT(names(*target), ElementsAre("A", "B"));
  EXPECT_EQ(pulses.values.size(), 2u);
}

// A handler runs after the store's lock is released, so it may read the store and change it again.
TEST(IPMDisplayableContentStorageTest, HandlersMayUseTheStoreTheyObserve) {
  IPMDisplayableContentStorage storage;
  auto store = storage.impl(IPMContentPlacement::messages);
  std::vector<std::size_t> sizes;
  auto registration = store->updated()->addObserver({}, [&](const bool&, const bool&) {
    sizes.push_back(store->data().size());
    if (sizes.size() == 1) store->invalidate(roadItem("A"));
  });
  store->insert(context("A"), roadItem("A"));
  registration->dispose();
  EXPECT_THAT(sizes, ElementsAre(1u, 0u));
  EXPECT_THAT(store->data(), IsEmpty());
}

// Displays arrive on one thread while another clears and readers watch; every change pulses once.
TEST(IPMDisplayableContentStorageTest, ConcurrentWritersAndReaders) {
  IPMDisplayableContentStorage storage;
  auto store = storage.impl(IPMContentPlacement::messages);
  std::atomic<int> pulses{0};
  auto registration = store->updated()->addObserver({}, [&](const bool&, const bool&) {
    pulses.fetch_add(1);
    (void)store->data();
  });
  constexpr int kRounds = 300;
  std::thread inserter([&] {
    for (int i = 0; i < kRounds; ++i) store->insert(context(std::to_string(i)), roadItem(std::to_string(i % 7)));
  });
  std::thread clearer([&] {
    for (int i = 0; i < kRounds; ++i) store->clear();
  });
  for (int i = 0; i < kRounds; ++i) EXPECT_LE(store->data().size(), 7u);
  inserter.join();
  clearer.join();
  registration->dispose();
  EXPECT_EQ(pulses.load(), 2 * kRounds);
}

}  // namespace
}  // namespace ipmcontent
