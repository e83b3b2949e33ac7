#include "Mosaicore/Implementation/SmartScan/SmartScanWidgets.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/SharedDataStorage.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistry.h"

namespace {

using mosaicore::ProductFeatureIdentifiers;
using mosaicore::SmartScanFeaturePlacement;
using mosaicore::SmartScanWidgetState;
using Placement = SmartScanFeaturePlacement;
using Status = SmartScanWidgetState::Status;

// A widget with a fixed order per placement that counts how often it is asked.
class Widget final : public mosaicore::SmartScanWidgetProvider {
 public:
  Widget(std::string name, std::map<Placement, int> orders) : name(std::move(name)), orders_(std::move(orders)) {}

  std::optional<int> order(Placement for_) const override {
    ++asked;
    auto found = orders_.find(for_);
    return found == orders_.end() ? std::nullopt : std::optional<int>(found->second);
  }
  std::shared_ptr<mosaicore::SmartScanWidgetController> createController(
      Placement, std::weak_ptr<mosaicore::SmartScanWidgetDelegate>) override {
    return nullptr;
  }

  const std::string name;
  mutable int asked = 0;

 private:
  std::map<Placement, int> orders_;
};

class Feature final : public mosaicore::ProductFeatureProviderBase {
 public:
  Feature(ProductFeatureIdentifiers identifier, const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
          mosaicore::SmartScanWidgetProviders widgets)
      : ProductFeatureProviderBase(identifier, services, modulekit::SharedDataStorage::create()),
        widgets_(std::move(widgets)) {}
  mosaicore::SmartScanWidgetProviders smartScanWidgets() const override { return widgets_; }

 private:
  mosaicore::SmartScanWidgetProviders widgets_;
};

class SmartScanWidgetsTest : public ::testing::Test {
 protected:
  std::shared_ptr<Widget> widget(std::string name, std::map<Placement, int> orders) {
    return std::make_shared<Widget>(std::move(name), std::move(orders));
  }
  void add(ProductFeatureIdentifiers identifier, mosaicore::SmartScanWidgetProviders widgets) {
    registry->register_(std::make_shared<Feature>(identifier, services, std::move(widgets)));
  }
  std::vector<std::string> shown(Placement placement) {
    std::vector<std::string> names;
    for (const auto& provider : mosaicore::smartScanWidgets(*registry, placement)) {
      names.push_back(std::dynamic_pointer_cast<Widget>(provider)->name);
    }
    return names;
  }

  std::shared_ptr<modulekit::ModuleManager> services = std::make_shared<modulekit::ModuleManager>(
      modulekit::ModuleManager::Configuration{});
  std::shared_ptr<mosaicore::ProductFeaturesRegistry> registry = mosaicore::ProductFeaturesRegistry::createService(
      services, nullptr, "");
};

TEST_F(SmartScanWidgetsTest, GathersFeaturesWidgetsInDisplayOrder) {
  const auto security = Placement::smartScan2Security;
  auto a1 = widget("a1", {{security, 2}, {Placement::smartScanZenithBasic, 0}});
  auto a2 = widget("a2", {});
  auto b1 = widget("b1", {{security, 1}});
  auto b2 = widget("b2", {{security, 2}});  // same order as a1: registration order decides
  auto c1 = widget("c1", {{security, -3}});
  auto c2 = widget("c2", {{security, 0}});
  add(ProductFeatureIdentifiers::firewall, {a1, a2});
  add(ProductFeatureIdentifiers::amazon, {});
  add(ProductFeatureIdentifiers::firewall, {b1, b2});
  // A contributed widget of the bare contract has no order anywhere.
  add(ProductFeatureIdentifiers::firewall, {c1, std::make_shared<modulekit::SmartScanWidgetProvider>(), c2});

  EXPECT_EQ(shown(security), (std::vector<std::string>{"c1", "c2", "b1", "a1", "b2"}));
  for (const auto& asked : {a1, a2, b1, b2, c1, c2}) EXPECT_EQ(asked->asked, 1) << asked->name;

  EXPECT_EQ(shown(Placement::smartScanZenithBasic), std::vector<std::string>{"a1"});
  EXPECT_TRUE(shown(Placement::smartScanZenithPrivacy).empty());
}

TEST_F(SmartScanWidgetsTest, EmptyRegistryGivesNoWidgets) {
  EXPECT_TRUE(shown(Placement::smartScan2Performance).empty());
}

TEST(SmartScanWidgetStateTest, FactoriesAndIssues) {
  EXPECT_EQ(SmartScanWidgetState::success(std::nullopt), (SmartScanWidgetState{Status::success, std::nullopt}));
  EXPECT_EQ(SmartScanWidgetState::upsellIssue("Upgrade").message, std::optional<std::string>("Upgrade"));
  EXPECT_EQ(SmartScanWidgetState::fetching(), (SmartScanWidgetState{Status::fetching, std::nullopt}));

  struct Case {
    SmartScanWidgetState state;
    bool issue;
  };
  const std::vector<Case> cases = {
      {SmartScanWidgetState::success(std::nullopt), false},
      {SmartScanWidgetState::resolvableFix("Fix"), true},
      {SmartScanWidgetState::resolvableInstall(std::nullopt), true},
      {SmartScanWidgetState::upsellIssue(std::nullopt), true},
      {SmartScanWidgetState::irelevant(std::nullopt), false},
      {SmartScanWidgetState::fetching(), false},
      {SmartScanWidgetState{Status::resolving}, false},
  };
  for (const auto& test : cases) EXPECT_EQ(test.state.isIssue(), test.issue) << static_cast<int>(test.state.status);
}

}  // namespace
