#include "Mosaicore/Implementation/TrustedNetworks/HNSTrustedNetworksAdapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ModuleKit/ModuleManager.h"
#include "Tests/Mosaicore/SharedLogger/SharedLoggerTestSupport.h"
#include "Tests/Mosaicore/TrustedNetworks/FakeHNSService.h"
#include "ToolKit/Result.h"

namespace {

using hnstest::FakeHNSService;
using hnstest::network;
using koapi::KOAPIHNSNetworkStates;
using koapi::KOAPIHNSNetworkTrust;
using koapi::KOAPIHNSNetworkTypes;
using mosaicore::HNSNetworkAdapter;
using mosaicore::HNSTrustedNetworksAdapter;
using mosaicore::MCNetworks;

std::vector<std::string> idsInOrder(const MCNetworks& rows) {
  std::vector<std::string> result;
  for (const auto& row : rows) result.push_back(row->id());
  return result;
}

// Counts the notifications of one list.
struct Counter {
  explicit Counter(const std::shared_ptr<toolkit::RxObservable<MCNetworks>>& list)
      : registration(list->addObserver({}, [this](const MCNetworks&, const MCNetworks&) { ++count; })) {}
  ~Counter() { registration->dispose(); }
  std::atomic<int> count{0};
  std::shared_ptr<toolkit::Disposable> registration;
};

class HNSTrustedNetworksAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override { logs = sharedloggertest::captureSharedLogging(); }

  std::shared_ptr<logging::MemoryAppender> logs;
  std::shared_ptr<FakeHNSService> service = std::make_shared<FakeHNSService>();
};

TEST_F(HNSTrustedNetworksAdapterTest, TakesTheServiceValuesDuringConstruction) {
  toolkit::assign(service->networks, {network("a", "Home"), network("b", "Office", KOAPIHNSNetworkTrust::untrusted)});
  toolkit::assign(service->connected, network("a", "Home"));

  auto adapter = HNSTrustedNetworksAdapter::create(service);
  EXPECT_TRUE(adapter->initialized());
  EXPECT_EQ(idsInOrder(adapter->networks()->get()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(idsInOrder(adapter->connectedNetworks()->get()), std::vector<std::string>{"a"});
  EXPECT_TRUE(adapter->allNetworksTrusted());
  for (const auto& row : adapter->networks()->get()) {
    EXPECT_NE(std::dynamic_pointer_cast<const HNSNetworkAdapter>(row), nullptr);
  }
}

TEST_F(HNSTrustedNetworksAdapterTest, RowsReadTheBackEndNetwork) {
  HNSNetworkAdapter tunnel(network("t", "VPN", KOAPIHNSNetworkTrust::trusted, KOAPIHNSNetworkStates::connected, true,
                                   KOAPIHNSNetworkTypes::tunnel));
  EXPECT_EQ(tunnel.id(), "t");
  EXPECT_EQ(tunnel.name(), "VPN");
  EXPECT_TRUE(tunnel.trusted());
  EXPECT_EQ(tunnel.wired(), std::optional<bool>(true));
  EXPECT_TRUE(tunnel.tunnel());
  // Trust other than "trusted", the unknown value included, reads as untrusted.
  for (auto trust : {KOAPIHNSNetworkTrust::unknown, KOAPIHNSNetworkTrust::untrusted, KOAPIHNSNetworkTrust{7}}) {
    EXPECT_FALSE(HNSNetworkAdapter(network("x", "X", trust)).trusted());
  }
  EXPECT_FALSE(HNSNetworkAdapter(network("x", "X")).tunnel());
}

TEST_F(HNSTrustedNetworksAdapterTest, NotifiesOnlyWhenComparedFieldsChange) {
  toolkit::assign(service->networks, {network("a", "Home")});
  auto adapter = HNSTrustedNetworksAdapter::create(service);
  Counter counter(adapter->networks());

  toolkit::assign(service->networks, {network("a", "Home")});  // same values, new objects
  toolkit::assign(service->networks,
                  {network("a", "Home", KOAPIHNSNetworkTrust::trusted, KOAPIHNSNetworkStates::unknown,
                           /*wired*/ true)});  // wired and state only
  EXPECT_EQ(counter.count, 0);

  struct Case {
    const char* what;
    mosaicore::HNSNetworks next;
  };
  const std::vector<Case> changes = {
      {"name", {network("a", "Home 2")}},
      {"trust", {network("a", "Home 2", KOAPIHNSNetworkTrust::untrusted)}},
      {"type to tunnel",
       {network("a", "Home 2", KOAPIHNSNetworkTrust::untrusted, KOAPIHNSNetworkStates::connected, false,
                KOAPIHNSNetworkTypes::tunnel)}},
      {"id",
       {network("b", "Home 2", KOAPIHNSNetworkTrust::untrusted, KOAPIHNSNetworkStates::connected, false,
                KOAPIHNSNetworkTypes::tunnel)}},
      {"length", {}},
  };
  int expected = 0;
  for (const auto& change : changes) {
    toolkit::assign(service->networks, change.next);
    EXPECT_EQ(counter.count, ++expected) << change.what;
  }
  // An empty list republished is no change either.
  toolkit::assign(service->networks, {});
  EXPECT_EQ(counter.count, expected);
}

// The service's list may hold an empty entry: it gives no row, at construction nor when compared later.
TEST_F(HNSTrustedNetworksAdapterTest, NullNetworksAreSkipped) {
  toolkit::assign(service->networks, {nullptr, network("a", "Home")});
  auto adapter = HNSTrustedNetworksAdapter::create(service);
  EXPECT_EQ(idsInOrder(adapter->networks()->get()), std::vector<std::string>{"a"});
  Counter counter(adapter->networks());

  toolkit::assign(service->networks, {network("a", "Home"), nullptr});  // the same rows
  EXPECT_EQ(counter.count, 0);
  toolkit::assign(service->networks, {network("a", "Home"), nullptr, network("b", "Office")});
  EXPECT_EQ(idsInOrder(adapter->networks()->get()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(counter.count, 1);
  toolkit::assign(service->networks, {nullptr});
  EXPECT_TRUE(adapter->networks()->get().empty());
}

TEST_F(HNSTrustedNetworksAdapterTest, ConnectedNetworkChanges) {
  struct Case {
    const char* what;
    std::shared_ptr<koapi::KOAPIHNSNetworkProtocol> connected;
    std::vector<std::string> rows;  // of connectedNetworks afterwards
    bool trustedAfter;              // starting from true
    std::string logLine;
  };
  const std::vector<Case> cases = {
      {"none", nullptr, {}, true, "No network connected"},
      {"trusted", network("n1", "Home"), {"n1"}, true, "Network changed id:n1, hasName:true, state: connected"},
      {"untrusted",
       network("n2", "Cafe", KOAPIHNSNetworkTrust::untrusted, KOAPIHNSNetworkStates::limited),
       {"n2"},
       false,
       "Network changed id:n2, hasName:true, state: limited"},
      {"unnamed",
       network("n3", "", KOAPIHNSNetworkTrust::untrusted),
       {},
       true,
       "Network changed id:n3, hasName:false, state: connected"},
      {"state 0",
       network("n4", "Lab", KOAPIHNSNetworkTrust::untrusted, KOAPIHNSNetworkStates::unknown),
       {},
       true,
       "Network changed id:n4, hasName:true, state: unknown"},
      // A state the back end sends beyond the known cases is logged by its number and counts as connected.
      {"unknown state",
       network("n5", "Lab", KOAPIHNSNetworkTrust::untrusted, KOAPIHNSNetworkStates{9}),
       {"n5"},
       false,
       "Network changed id:n5, hasName:true, state: 9"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    toolkit::assign(service->connected, network("start", "Start"));
    auto adapter = HNSTrustedNetworksAdapter::create(service);
    ASSERT_TRUE(adapter->allNetworksTrusted());
    Counter counter(adapter->connectedNetworks());
    logs->clear();

    toolkit::assign(service->connected, test.connected);
    EXPECT_EQ(idsInOrder(adapter->connectedNetworks()->get()), test.rows);
    EXPECT_EQ(adapter->allNetworksTrusted(), test.trustedAfter);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(logs->messages(), std::vector<std::string>{test.logLine});
    ASSERT_FALSE(logs->records().empty());
    EXPECT_EQ(logs->records().front().level, logging::CoreLogger::Level::info);
    EXPECT_EQ(logs->records().front().identifier, "Mosaicore");
  }
}

TEST_F(HNSTrustedNetworksAdapterTest, EmptyingTheConnectedListAlwaysNotifies) {
  auto adapter = HNSTrustedNetworksAdapter::create(service);  // nothing connected
  adapter->setAllNetworksTrusted(true);
  Counter counter(adapter->connectedNetworks());
  toolkit::assign(service->connected, nullptr);
  toolkit::assign(service->connected, network("x", ""));
  EXPECT_EQ(counter.count, 2);
  EXPECT_TRUE(adapter->allNetworksTrusted());  // the stale value stays

  // The same connected network again is no change of the list, but its trust is taken.
  toolkit::assign(service->connected, network("x", "Named"));
  toolkit::assign(service->connected, network("x", "Named"));
  EXPECT_EQ(counter.count, 3);
}

TEST_F(HNSTrustedNetworksAdapterTest, SetTrustPassesAdapterNetworksToTheService) {
  auto home = network("a", "Home");
  auto office = network("b", "Office");
  toolkit::assign(service->networks, {home, office});
  auto adapter = HNSTrustedNetworksAdapter::create(service);
  MCNetworks rows = adapter->networks()->get();
  rows.insert(rows.begin() + 1,
              std::make_shared<const mosaicore::MCNetwork>("m", "Manual", false, std::nullopt, false));

  struct Case {
    bool trust;
    MCNetworks rows;
    KOAPIHNSNetworkTrust passed;
    mosaicore::HNSNetworks networks;
  };
  const std::vector<Case> cases = {
      {true, rows, KOAPIHNSNetworkTrust::trusted, {home, office}},
      {false, rows, KOAPIHNSNetworkTrust::untrusted, {home, office}},
      {true, {rows[1]}, KOAPIHNSNetworkTrust::trusted, {}},  // no adapter: the service is still called
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::optional<toolkit::Result<foundation::Unit, foundation::AnyError>> outcome;
    adapter->set(cases[i].trust, cases[i].rows)->finally([&](auto result) { outcome = result; });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->isSuccess());
    ASSERT_EQ(service->requests().size(), i + 1);
    EXPECT_EQ(service->requests()[i].trust, cases[i].passed);
    EXPECT_EQ(service->requests()[i].networks, cases[i].networks);
  }
  // The lists stay as they were: new trust arrives only from the service.
  EXPECT_FALSE(adapter->networks()->get().empty());
}

TEST_F(HNSTrustedNetworksAdapterTest, SetTrustFailsWithTheServiceErrorUnchanged) {
  service->trustFailure = foundation::NSError("com.example.hns", 42, {{"reason", std::string("denied")}});
  auto adapter = HNSTrustedNetworksAdapter::create(service);
  logs->clear();
  std::optional<toolkit::Result<foundation::Unit, foundation::AnyError>> outcome;
  adapter->set(true, {})->finally([&](auto result) { outcome = result; });
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->isFailure());
  const auto* error = dynamic_cast<const foundation::NSError*>(&outcome->error()->error());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain, "com.example.hns");
  EXPECT_EQ(error->code, 42);
  EXPECT_EQ(error->userInfo.count("reason"), 1u);
  EXPECT_TRUE(logs->messages().empty());
}

TEST_F(HNSTrustedNetworksAdapterTest, ReleasingTheAdapterEndsItsSubscriptions) {
  auto adapter = HNSTrustedNetworksAdapter::create(service);
  std::weak_ptr<HNSTrustedNetworksAdapter> weak = adapter;
  auto networks = adapter->networks();
  Counter counter(networks);
  adapter.reset();
  EXPECT_TRUE(weak.expired());  // the service does not keep it
  toolkit::assign(service->networks, {network("a", "Home")});
  toolkit::assign(service->connected, network("a", "Home"));
  EXPECT_EQ(counter.count, 0);
}

// The service publishes on threads of its own while the main thread reads and subscribes.
TEST_F(HNSTrustedNetworksAdapterTest, ServiceUpdatesFromOtherThreads) {
  auto adapter = HNSTrustedNetworksAdapter::create(service);
  Counter counter(adapter->networks());
  std::atomic<bool> stop{false};
  std::vector<std::thread> publishers;
  for (int t = 0; t < 2; ++t) {
    publishers.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        toolkit::assign(service->networks, {network(id, "Net " + id)});
        toolkit::assign(
            service->connected,
            i % 3 == 0 ? nullptr
                       : network(id, "Net", i % 2 ? KOAPIHNSNetworkTrust::trusted : KOAPIHNSNetworkTrust::untrusted));
      }
    });
  }
  std::thread reader([&] {
    while (!stop) {
      for (const auto& row : adapter->networks()->get()) (void)row->name();
      (void)adapter->connectedNetworks()->get().size();
      (void)adapter->allNetworksTrusted();
    }
  });
  for (int i = 0; i < 50; ++i) {
    auto registration = adapter->connectedNetworks()->addObserver(
        toolkit::ObserverRegistrationOptions::invokeNow,
        [](const MCNetworks& rows, const MCNetworks&) { EXPECT_LE(rows.size(), 1u); });
    registration->dispose();
  }
  for (auto& publisher : publishers) publisher.join();
  stop = true;
  reader.join();
  EXPECT_GT(counter.count, 0);
  EXPECT_EQ(adapter->networks()->get().size(), 1u);
}

TEST_F(HNSTrustedNetworksAdapterTest, ServiceLookUp) {
  auto registry = std::make_shared<modulekit::ModuleManager>(modulekit::ModuleManager::Configuration{});
  EXPECT_EQ(mosaicore::hns(registry), nullptr);
  struct Marker : modulekit::HNSProviding {};
  registry->register_(std::make_shared<Marker>(), modulekit::ServiceName::HNSProviding);
  EXPECT_EQ(mosaicore::hns(registry), nullptr);  // does not adopt the framework's requirements
  registry->register_(service, "com.ko.HNSProviding");
  EXPECT_EQ(mosaicore::hns(registry), service);
  EXPECT_EQ(mosaicore::hns(std::shared_ptr<modulekit::SharedServicesProtocol>()), nullptr);
}

}  // namespace
