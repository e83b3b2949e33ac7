/*
 * Checks a registry that maps names to shared background services, and the module defaults that
 * fill it on start. The registry tests register small service objects, look them up untyped or
 * through `serviceAs`, and repeat this while another thread keeps registering. The module tests
 * set a mapping on a module, call `start` with a registry and read the created services back out
 * of it. Those services keep the arguments they were created with, so the tests can compare them
 * with the module's own cache and registry.
 */
#include "ModuleKit/SharedServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/ModuleProtocols.h"
#include "ModuleKit/SharedDataStorage.h"

namespace {

using modulekit::BackgroundServiceProtocol;
using modulekit::ModuleManager;

// With a virtual base, a pointer to the base cannot be turned into a `Dock` by `static_cast`;
// typed lookup has to go through a dynamic cast.
class Dock : public virtual BackgroundServiceProtocol {
 public:
  virtual int badge() const = 0;
};

class DockService : public Dock {
 public:
  explicit DockService(int badge = 0) : badge_(badge) {}
  int badge() const override { return badge_; }

 private:
  int badge_;
};

class OtherService : public BackgroundServiceProtocol {};

std::shared_ptr<ModuleManager> makeRegistry() {
  return std::make_shared<ModuleManager>(ModuleManager::Configuration{});
}

TEST(SharedServicesRegistryTest, LooksServicesUpByExactName) {
  auto registry = makeRegistry();
  EXPECT_EQ(registry->service("com.ko.dock"), nullptr);  // empty registry

  auto first = std::make_shared<DockService>(1);
  auto second = std::make_shared<DockService>(2);
  // Watches the object without owning it. After `first.reset()` the registry holds the remaining
  // references, so expiry shows when the registry lets go.
  std::weak_ptr<DockService> weakFirst = first;
  registry->register_(first, "com.ko.dock");
  registry->register_(first, "com.ko.dock.alias");
  first.reset();
  // Replaces the entry for this one name. The first service lives on under the alias until that
  // entry is replaced too.
  registry->register_(second, "com.ko.dock");

  EXPECT_EQ(registry->service("com.ko.dock"), second);
  EXPECT_NE(registry->service("com.ko.dock.alias"), nullptr);  // one object under several names
  EXPECT_EQ(registry->service("com.ko.Dock"), nullptr);
  EXPECT_EQ(registry->service(""), nullptr);
  registry->register_(second, "com.ko.dock.alias");
  EXPECT_TRUE(weakFirst.expired());  // a replaced service is released
}

TEST(SharedServicesRegistryTest, TypedLookupAnswersNothingForAnotherProtocol) {
  auto registry = makeRegistry();
  registry->register_(std::make_shared<OtherService>(), "com.ko.dock");
  // The untyped lookup proves that the entry exists, so the null below comes from the type and not
  // from a missing name.
  EXPECT_NE(registry->service("com.ko.dock"), nullptr);
  EXPECT_EQ(registry->serviceAs<Dock>("com.ko.dock"), nullptr);

  registry->register_(std::make_shared<DockService>(7), "com.ko.dock");
  ASSERT_NE(registry->serviceAs<Dock>("com.ko.dock"), nullptr);
  EXPECT_EQ(registry->serviceAs<Dock>("com.ko.dock")->badge(), 7);
  EXPECT_EQ(registry->serviceAs<Dock>("com.ko.missing"), nullptr);
}

// Model workers read the registry from their own queues while the main thread still registers: every
// lookup answers a whole service of the name asked for, the registry never shrinks, and a reader's round
// after the last registration sees the last service under each name.
TEST(SharedServicesRegistryTest, ReadersOnOtherThreadsSeeWholeRegistrations) {
  constexpr int kReaders = 4;
  constexpr int kRegistrations = 500;
  // Each reader writes its own element and the main thread reads them after the joins, so plain
  // integers are enough.
  struct Tally {
    int found = 0;
    int misnamed = 0;
    int shrank = 0;
    // Registered badges run from 0 to 499, so -1 marks a reader that found no service in its last
    // round.
    int finalBadge = -1;
  };
  auto registry = makeRegistry();
  std::atomic<bool> done{false};
  // Sized before the threads start: growing the vector later would move the elements the readers
  // hold references to.
  std::vector<Tally> tallies(kReaders);
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    // `r` is copied because the loop changes it while threads start; the rest is captured by
    // reference and outlives the threads, which are joined below.
    readers.emplace_back([&, r] {
      auto& tally = tallies[static_cast<std::size_t>(r)];
      std::size_t size = 0;
      for (bool last = false; !last;) {
        // The flag must be read before the lookup. If it is already true, the lookup surely
        // follows the last registration; read afterwards, it could mark a round as last whose
        // lookup had still returned, say, badge 483.
        last = done.load();  // one more round once the writer has finished
        if (auto dock = registry->serviceAs<Dock>("name.3")) {
          ++tally.found;
          // Service i is stored under i % 10, so "name.3" holds 3, 13, 23 and so on up to 493.
          // Another last digit means the service belongs to a different name.
          if (dock->badge() % 10 != 3) ++tally.misnamed;
          if (last) tally.finalBadge = dock->badge();
        }
        auto now = registry->backgroundServices().size();
        // Names are added or replaced but not removed here, so a size below that of the reader's
        // previous round would mean a broken snapshot.
        if (now < size) ++tally.shrank;
        size = now;
      }
    });
  }
  for (int i = 0; i < kRegistrations; ++i) {
    registry->register_(std::make_shared<DockService>(i), "name." + std::to_string(i % 10));
  }
  // Set after the last registration, so a reader that sees true also sees everything registered
  // before it.
  done = true;
  for (auto& reader : readers) reader.join();
  for (const auto& tally : tallies) {
    EXPECT_GE(tally.found, 1);
    EXPECT_EQ(tally.misnamed, 0);
    EXPECT_EQ(tally.shrank, 0);
    // 500 - 7 = 493, the largest i below 500 that ends in 3.
    EXPECT_EQ(tally.finalBadge, kRegistrations - 7);  // the last service registered under "name.3"
  }
  EXPECT_EQ(registry->backgroundServices().size(), 10u);
}

// A service type of a services mapping: records what it was created with.
class RecordingService : public modulekit::BackgroundServiceConcreteProtocol {
 public:
  static std::shared_ptr<RecordingService> createService(
      const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
      const std::shared_ptr<modulekit::DataStorageAccessProtocol>& localCache, const std::string& name) {
    auto service = std::make_shared<RecordingService>();
    service->services = services;
    service->localCache = localCache;
    service->name = name;
    return service;
  }
  // Weak because the registry owns the service; a strong reference back would form a cycle that
  // keeps both alive.
  std::weak_ptr<modulekit::SharedServicesProtocol> services;
  std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache;
  std::string name;
};

class LaterService : public RecordingService {
 public:
  // Static, so it hides the inherited factory instead of overriding it. The recorded fields stay
  // empty, as the test looks just at the type.
  static std::shared_ptr<LaterService> createService(const std::shared_ptr<modulekit::SharedServicesProtocol>&,
                                                     const std::shared_ptr<modulekit::DataStorageAccessProtocol>&,
                                                     const std::string&) {
    return std::make_shared<LaterService>();
  }
};

class MappedModule : public modulekit::BackgroundModuleConcreteProtocol {
 public:
  // Has to be filled before `start`, which creates the services from it.
  std::vector<modulekit::ServiceMapping> mapping;
  modulekit::DataStorageType localCacheType() const override {
    return modulekit::dataStorageType<modulekit::SharedDataStorage>();
  }
  std::vector<modulekit::ServiceMapping> servicesMapping() const override { return mapping; }
};

TEST(BackgroundModuleDefaultsTest, EmptyMappingStillGivesTheModuleItsCacheAndRegistry) {
  auto registry = makeRegistry();
  auto module = std::make_shared<MappedModule>();
  EXPECT_EQ(module->localCache(), nullptr);
  EXPECT_EQ(module->sharedServices(), nullptr);

  module->start(registry);
  EXPECT_EQ(module->sharedServices(), registry);
  ASSERT_NE(module->localCache(), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<modulekit::SharedDataStorage>(module->localCache()), nullptr);
  // An empty mapping adds no services, yet cache and registry are set all the same.
  EXPECT_TRUE(registry->backgroundServices().empty());
}

TEST(BackgroundModuleDefaultsTest, MappedServicesAreCreatedInOrderAndTheLaterOfTwoNamesWins) {
  auto registry = makeRegistry();
  auto module = std::make_shared<MappedModule>();
  // Three entries but two names: the third replaces the second under "com.ko.twice", which leaves
  // two services in the registry.
  module->mapping = {{modulekit::serviceType<RecordingService>(), "com.ko.first"},
                     {modulekit::serviceType<RecordingService>(), "com.ko.twice"},
                     {modulekit::serviceType<LaterService>(), "com.ko.twice"}};
  module->start(registry);

  auto first = std::dynamic_pointer_cast<RecordingService>(registry->service("com.ko.first"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "com.ko.first");
  EXPECT_EQ(first->services.lock(), registry);
  EXPECT_EQ(first->localCache, module->localCache());
  EXPECT_NE(std::dynamic_pointer_cast<LaterService>(registry->service("com.ko.twice")), nullptr);
  EXPECT_EQ(registry->backgroundServices().size(), 2u);
}

}  // namespace
