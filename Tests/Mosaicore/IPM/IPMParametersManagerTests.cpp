/*
 * Tests the base classes a feature builds on to take part in in-product messages: a parameters
 * manager that supplies values and keeps stored data, an integrator that holds the provider, and a
 * handler for mapped navigation paths. The manager picks a list of parameters for the requested
 * element, asks its virtual getters for each value and returns those that exist, keyed by the
 * parameter's raw name. It reads its data from user storage at construction and writes it back
 * only on save. The death tests cover services that must be present.
 */
#include "Mosaicore/Implementation/IPM/IPMParametersManager.h"

#include <gtest/gtest.h>

#include <any>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Mosaicore/Implementation/IPM/IPMIntegratorBase.h"
#include "Platform/Foundation/JSON.h"
#include "Tests/Mosaicore/IPM/IPMTestSupport.h"

namespace ipmtest {

enum class Param { scans, threats, plan };

}  // namespace ipmtest

// The specialisation has to stand in namespace foundation and come before the first use that needs
// it, which is why ipmtest is closed and opened again around it. The strings are the keys expected
// in the resulting dictionaries.
template <>
struct foundation::EnumTraits<ipmtest::Param> {
  static constexpr std::array<std::pair<ipmtest::Param, std::string_view>, 3> cases{{
      {ipmtest::Param::scans, "scans"},
      {ipmtest::Param::threats, "threats"},
      {ipmtest::Param::plan, "plan"},
  }};
};

namespace ipmtest {
namespace {

using mosaicore::DORIPMElements;

struct Stored {
  int scans = 0;
  std::string plan;
  friend bool operator==(const Stored&, const Stored&) = default;
};
void to_json(nlohmann::json& json, const Stored& stored) { json = {{"scans", stored.scans}, {"plan", stored.plan}}; }
// Throws when a member is absent or has the wrong type; the manager answers that by falling back
// to its default data. nlohmann finds this pair of functions by their being in the namespace of
// Stored.
void from_json(const nlohmann::json& json, Stored& stored) {
  stored.scans = foundation::json::get<int>(json, "scans");
  stored.plan = foundation::json::requireString(json, "plan");
}

using BaseManager = mosaicore::IPMParametersManager<Stored, Param>;

// Knows the parameters in `values`; the activity form answers "<value>+activity" to show which form ran.
class Manager final : public BaseManager {
 public:
  // The base is built before values_, so the stored data is read before this class has any values.
  // Stored{1, "free"} is the default for absent or unreadable data.
  Manager(const std::shared_ptr<modulekit::SharedServicesProtocol>& services, std::map<Param, std::string> values)
      : BaseManager(services, "ipm.test.params", Stored{1, "free"}), values_(std::move(values)) {}

  // nullopt means the parameter has no value, and its key is then left out of the result.
  std::optional<std::any> getIpmValue(const Param& param) const override {
    auto found = values_.find(param);
    return found == values_.end() ? std::nullopt : std::optional<std::any>(found->second);
  }
  // Does not look at the activity, so the tests may pass nullptr for it.
  std::optional<std::any> getIpmValue(const Param& param,
                                      const std::shared_ptr<koapi::KOAPIEventLogActivityDataProtocol>&) const override {
    auto found = values_.find(param);
    return found == values_.end() ? std::nullopt : std::optional<std::any>(found->second + "+activity");
  }

 private:
  std::map<Param, std::string> values_;
};

std::map<std::string, std::string> texts(const foundation::AnyDictionary& dictionary) {
  std::map<std::string, std::string> result;
  // any_cast throws if a value is not a std::string, so a provider that changes the type of its
  // values fails here.
  for (const auto& [key, value] : dictionary) result[key] = std::any_cast<std::string>(value);
  return result;
}

// What the promise form delivers, asserting it settled before it was returned.
std::map<std::string, std::string> delivered(const mosaicore::IPMParametersProviding& provider,
                                             DORIPMElements element) {
  // Stays empty if the callback has not run yet or the promise failed, which keeps those cases
  // apart from a delivered but empty dictionary. The callback captures this local by reference, so
  // it must run before the function returns.
  std::optional<foundation::AnyDictionary> result;
  provider.ipmParameters(element)->finally([&](const auto& outcome) {
    if (const auto* value = outcome.ifSuccess()) result = *value;
  });
  EXPECT_TRUE(result.has_value());
  return result ? texts(*result) : std::map<std::string, std::string>{};
}

constexpr auto kElement7 = static_cast<DORIPMElements>(7);

TEST(IPMParametersManagerTest, ChoosesTheElementsListAndKeepsOnlyKnownValues) {
  using Lists = std::optional<std::vector<Param>>;
  using Allowed = std::optional<std::map<DORIPMElements, std::vector<Param>>>;
  using Texts = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    Lists all;
    Allowed allowed;
    DORIPMElements element;
    Texts expected;  // promise form; the activity form gives the same keys with "+activity"
  };
  // An element's own entry in allowedElements comes first, even when it is empty; allElements is
  // used only when there is no entry, and with neither the result is empty. In the first row
  // threats is listed but has no value, so only scans comes back. In the second, element 7 has its
  // own list, so plan replaces scans.
  const Case cases[] = {
      {"all elements, one without value",
       Lists{{Param::scans, Param::threats}},
       std::nullopt,
       DORIPMElements::storeTile,
       {{"scans", "3"}}},
      {"element with its own list",
       Lists{{Param::scans}},
       Allowed{{{kElement7, {Param::plan}}}},
       kElement7,
       {{"plan", "pro"}}},
      {"other element falls back",
       Lists{{Param::scans}},
       Allowed{{{kElement7, {Param::plan}}}},
       DORIPMElements::storeTile,
       {{"scans", "3"}}},
      {"no entry and no fallback", std::nullopt, Allowed{{{kElement7, {Param::plan}}}}, DORIPMElements::storeTile, {}},
      {"neither list", std::nullopt, std::nullopt, kElement7, {}},
      {"an empty own list wins over the fallback", Lists{{Param::scans}}, Allowed{{{kElement7, {}}}}, kElement7, {}},
      {"a repeated parameter is one key",
       Lists{{Param::plan, Param::plan}},
       std::nullopt,
       kElement7,
       {{"plan", "pro"}}},
  };
  Services services;
  for (const Case& c : cases) {
    Manager manager(services.registry, {{Param::scans, "3"}, {Param::plan, "pro"}});
    manager.allElements = c.all;
    manager.allowedElements = c.allowed;
    EXPECT_EQ(delivered(manager, c.element), c.expected) << c.name;
    Texts fromActivity;
    // Both forms must choose the same keys; the suffix proves that the activity form called the
    // getter that takes an activity.
    for (const auto& [key, value] : c.expected) fromActivity[key] = value + "+activity";
    EXPECT_EQ(texts(manager.ipmParameters(c.element, nullptr)), fromActivity) << c.name;
  }
}

TEST(IPMParametersManagerTest, TheBaseManagerKnowsNoValues) {
  Services services;
  BaseManager manager(services.registry, "ipm.test.params", Stored{});
  // Listing all the parameters is not enough: the base getters supply no values, so both forms
  // come back empty.
  manager.allElements = {{Param::scans, Param::threats, Param::plan}};
  EXPECT_TRUE(delivered(manager, DORIPMElements::storeTile).empty());
  EXPECT_TRUE(manager.ipmParameters(DORIPMElements::storeTile, nullptr).empty());
  EXPECT_FALSE(manager.providesData("any"));
}

TEST(IPMParametersManagerTest, ReadsOnceAtConstructionAndWritesOnSave) {
  Services services;
  {
    Manager fresh(services.registry, {});
    EXPECT_EQ(fresh.data, (Stored{1, "free"}));  // nothing stored yet
  }
  // Stored data that no longer decodes gives the default, and a save replaces it.
  services.storage->setJSON({{"scans", "many"}}, "ipm.test.params");
  Manager manager(services.registry, {});
  EXPECT_EQ(manager.data, (Stored{1, "free"}));
  manager.data = Stored{5, "pro"};
  // A second manager reads the storage afresh; it still finds the undecodable data and gives the
  // default, which shows that the change to the first one was not written.
  EXPECT_EQ(Manager(services.registry, {}).data, (Stored{1, "free"}));  // changes live in memory until saved
  manager.save();
  // The save overwrote the undecodable data, so a new manager now decodes it.
  EXPECT_EQ(Manager(services.registry, {}).data, (Stored{5, "pro"}));
}

TEST(IPMParametersManagerTest, AFailedSaveIsDropped) {
  // Reads succeed with fixed data while each write throws, so a failure can come only from saving.
  class Refusing final : public modulekit::UserStorageProviding {
   public:
    void setJSON(const nlohmann::json&, const modulekit::UserStorageKeys&) override {
      throw foundation::NSError("Storage", 2);
    }
    nlohmann::json getJSON(const modulekit::UserStorageKeys&) const override { return {{"scans", 2}, {"plan", "x"}}; }
  };
  Services services;
  // Registered over the storage that Services brings; the data {2, "x"} checked below confirms
  // that the manager reads from this one.
  services.registry->register_(std::make_shared<Refusing>(), modulekit::ServiceName::UserStorageProviding);
  Manager manager(services.registry, {});
  EXPECT_EQ(manager.data, (Stored{2, "x"}));
  manager.data.scans = 9;
  EXPECT_NO_THROW(manager.save());
  // A failed save neither throws nor rolls back: the changed 9 stays in memory.
  EXPECT_EQ(manager.data, (Stored{9, "x"}));
}

TEST(IPMParametersManagerDeathTest, NeedsTheUserStorage) {
  auto registry = std::make_shared<applicationstatustest::Registry>();
  // A registry without user storage ends the process at construction, so the error shows up there
  // and not at the first save.
  EXPECT_DEATH(Manager(registry, {}), "no user-storage service");
}

// ----- Integrator and navigation bases

TEST(IPMIntegratorBaseTest, HoldsOnlyTheParametersProvider) {
  // The base hands out null for the three handlers, so a feature overrides just the ones it
  // supports. The provider can be set later, and the getter returns the same object.
  Services services;
  mosaicore::IPMIntegratorBase integrator(nullptr);
  EXPECT_FALSE(integrator.parametersProvider());
  EXPECT_FALSE(integrator.navigationHandler());
  EXPECT_FALSE(integrator.actionHandler());
  EXPECT_FALSE(integrator.contentHandler());
  auto provider = std::make_shared<Manager>(services.registry, std::map<Param, std::string>{});
  integrator.setParametersProvider(provider);
  EXPECT_EQ(integrator.parametersProvider(), provider);
}

TEST(IPMNavigationHandlingBaseTest, HandlesExactlyTheMappedPaths) {
  RouteMap handler(std::map<std::string, std::string>{{"/dashboard/home", "Dashboard/Home"}});
  RouteMap empty(std::map<std::string, std::string>{});
  // No module manager runs here: a navigation would stop the process, so surviving these shows that
  // nothing was navigated.
  EXPECT_TRUE(handler.validate("/dashboard/home"));
  // Near misses: paths match by the whole string, with case, the leading slash and a trailing
  // slash all counting. The last entry is the route a path maps to, which is not itself a path.
  for (const char* path : {"/dashboard/Home", "/dashboard/home/", "", "Dashboard/Home"}) {
    EXPECT_FALSE(handler.validate(path)) << path;
    EXPECT_FALSE(handler.navigate(path)) << path;
  }
  EXPECT_FALSE(empty.validate("/dashboard/home"));
  EXPECT_FALSE(empty.navigate("/dashboard/home"));
}

// The counterpart of the test above: a mapped path gets past the lookup and reaches the module
// manager. None is running, so the process ends, and the message shows how far the call got.
TEST(IPMNavigationHandlingBaseDeathTest, NavigatingAMappedPathAsksForTheRoute) {
  RouteMap handler(std::map<std::string, std::string>{{"/dashboard/home", "Dashboard/Home"}});
  EXPECT_DEATH(handler.navigate("/dashboard/home"), "Navigation requested before the module manager");
}

}  // namespace
}  // namespace ipmtest
