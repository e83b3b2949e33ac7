#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusProviding.h"
#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusVocabulary.h"
#include "Mosaicore/Implementation/ApplicationStatus/ComponentStates.h"
#include "Mosaicore/Implementation/ApplicationStatus/SystemRightsStatus.h"
#include "Tests/Mosaicore/ApplicationStatus/FakeApplicationStatus.h"
#include "Tests/Mosaicore/SharedLogger/SharedLoggerTestSupport.h"

namespace {

using koapi::KOAPIShieldErrors;
using koapi::KOAPIShieldOnboardings;
using koapi::KOAPIShieldStates;
using mosaicore::ComponentStates;
using mosaicore::SystemAccessRights;
using mosaicore::SystemRightsStatus;

// A back-end status object with a raw status value, errors and onboardings.
class Status : public koapi::KOAPIShieldStatusProtocol {
 public:
  explicit Status(std::int64_t raw, std::vector<KOAPIShieldErrors> errors = {},
                  std::vector<KOAPIShieldOnboardings> onboardings = {})
      : raw_(raw), errors_(std::move(errors)), onboardings_(std::move(onboardings)) {}
  KOAPIShieldStates status() const override { return static_cast<KOAPIShieldStates>(raw_); }
  std::vector<KOAPIShieldErrors> errors() const override { return errors_; }
  std::vector<KOAPIShieldOnboardings> onboardings() const override { return onboardings_; }

 private:
  std::int64_t raw_;
  std::vector<KOAPIShieldErrors> errors_;
  std::vector<KOAPIShieldOnboardings> onboardings_;
};

class Component : public mosaicore::ComponentStatusProviding {
 public:
  explicit Component(ComponentStates state) : state_(std::move(state)) {}
  ComponentStates componentState() const override { return state_; }

 private:
  ComponentStates state_;
};

TEST(ComponentStatesTest, BackEndStatusValuesMapToStates) {
  const std::vector<KOAPIShieldErrors> errors{KOAPIShieldErrors::licenseExpired};
  const std::vector<KOAPIShieldOnboardings> onboardings{KOAPIShieldOnboardings::fullDiskAccess};
  struct Case {
    std::int64_t raw;
    ComponentStates expected;
  };
  const std::vector<Case> cases{
      {0, ComponentStates::error{errors}},           {1, ComponentStates::disabled{}},
      {2, ComponentStates::onboarding{onboardings}}, {3, ComponentStates::running{true}},
      {4, ComponentStates::running{false}},          {6, ComponentStates::notInstalled{}},
      {7, ComponentStates::notInstalled{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComponentStates(Status(c.raw, errors, onboardings)), c.expected) << c.raw;
  }
  EXPECT_NE(ComponentStates(ComponentStates::running{true}), ComponentStates(ComponentStates::running{false}));
}

// A status the table does not list comes from the back end: an error state without codes, logged, and the
// user interface goes on.
TEST(ComponentStatesTest, UnlistedStatusValuesBecomeAnErrorWithoutCodesAndAreLogged) {
  auto memory = sharedloggertest::captureSharedLogging();
  ASSERT_NE(memory, nullptr);
  for (std::int64_t raw : {5, 8, -1}) {
    memory->clear();
    EXPECT_EQ(ComponentStates(Status(raw, {KOAPIShieldErrors::generic})), ComponentStates(ComponentStates::error{}))
        << raw;
    auto records = memory->records();
    ASSERT_EQ(records.size(), 1u) << raw;
    EXPECT_EQ(records[0].level, logging::CoreLogger::Level::error);
    EXPECT_EQ(records[0].identifier, "Mosaicore");
    EXPECT_EQ(records[0].message,
              "Unexpected shield status from the back end, treated as an error: " + std::to_string(raw));
  }
}

TEST(ComponentStatesTest, DerivedFlagsAndCodeLists) {
  Component starting{ComponentStates(Status(3))};
  EXPECT_TRUE(starting.enabled());
  EXPECT_TRUE(starting.componentState().isRunning());
  EXPECT_TRUE(starting.available());
  EXPECT_TRUE(starting.onboardingFinished());

  Component waiting{ComponentStates::onboarding{{KOAPIShieldOnboardings::networkProxyApproval}}};
  EXPECT_FALSE(waiting.enabled());
  EXPECT_FALSE(waiting.onboardingFinished());
  EXPECT_TRUE(waiting.signals(KOAPIShieldOnboardings::networkProxyApproval));
  EXPECT_FALSE(waiting.signals(KOAPIShieldOnboardings::fullDiskAccess));
  EXPECT_FALSE(Component{ComponentStates::notInstalled{}}.available());
  EXPECT_FALSE(starting.signals(KOAPIShieldOnboardings::other));

  using O = KOAPIShieldOnboardings;
  EXPECT_EQ(mosaicore::main(std::vector<O>{O::other, O::networkProxyApproval}), O::networkProxyApproval);
  EXPECT_EQ(mosaicore::main(std::vector<O>{O::other, static_cast<O>(9)}), O::other);
  EXPECT_EQ(mosaicore::main(std::vector<O>{static_cast<O>(9)}), std::nullopt);
  EXPECT_EQ(mosaicore::main(std::vector<KOAPIShieldErrors>{}), KOAPIShieldErrors::generic);
  EXPECT_EQ(mosaicore::hashed(std::vector<O>{O::other, O::kernelExtensionApproval, static_cast<O>(64)}), 0b10001);
  EXPECT_EQ(mosaicore::hashed(std::vector<KOAPIShieldErrors>{static_cast<KOAPIShieldErrors>(63)}),
            std::numeric_limits<std::int64_t>::min());
}

TEST(SystemRightsStatusTest, SetsKeepEveryRightInOneSetAndGroupIssues) {
  SystemRightsStatus status;
  status.setAcquired(SystemAccessRights::fda | SystemAccessRights::kext);
  status.setMissing(SystemAccessRights::kext | SystemAccessRights::proxy);
  EXPECT_EQ(status.acquired, SystemAccessRights::fda);
  EXPECT_EQ(status.missing, SystemAccessRights::kext | SystemAccessRights::proxy);
  EXPECT_TRUE(status.haveDriverIssues());
  EXPECT_TRUE(status.haveAnyShieldIssues());
  EXPECT_FALSE(status.haveScanIssues());
  EXPECT_FALSE(status.isMissing(SystemAccessRights::kext | SystemAccessRights::scan));
  EXPECT_TRUE(status.isAcquired(SystemAccessRights::fda));

  status.clear(SystemAccessRights::kext | SystemAccessRights::proxy | SystemAccessRights::fda);
  EXPECT_EQ(status, SystemRightsStatus{});

  SystemRightsStatus vpnOnly;
  vpnOnly.setMissing(SystemAccessRights::vpn);
  EXPECT_TRUE(vpnOnly.haveAnyIssues());
  EXPECT_FALSE(vpnOnly.haveAnyShieldIssues());
  EXPECT_FALSE(vpnOnly.haveDriverIssues());
  EXPECT_FALSE(vpnOnly.haveScanIssues());
}

TEST(ApplicationStatusVocabularyTest, VersionTextAndTokenRawValues) {
  mosaicore::ProductVersionSpec version{7, 12, 3, "abc"};
  EXPECT_EQ(version.short_(), "7.12.3");
  EXPECT_EQ(mosaicore::ProductVersionSpec{}.short_(), "0.0.0");
  EXPECT_NE(version, (mosaicore::ProductVersionSpec{7, 12, 3, "abd"}));
  EXPECT_EQ(foundation::fromRawValue<mosaicore::PikeTokens>("vpn_bind_token"), mosaicore::PikeTokens::vpnBindToken);
  EXPECT_EQ(foundation::fromRawValue<mosaicore::PikeTokens>("VPN_BIND_TOKEN"), std::nullopt);
}

// The typed look-up answers only a registered object of the right kind.
TEST(ApplicationStatusProvidingTest, AccessorAnswersOnlyAnAdoptingService) {
  class Other : public modulekit::BackgroundServiceProtocol {};
  auto registry = std::make_shared<applicationstatustest::Registry>();
  const auto& name = modulekit::ServiceName::ApplicationStatusProviding;
  EXPECT_EQ(name, "com.ko.applicationStatusProviding");
  EXPECT_EQ(mosaicore::appStatus(registry), nullptr);
  registry->register_(std::make_shared<Other>(), name);
  EXPECT_EQ(mosaicore::appStatus(registry), nullptr);
  auto status = std::make_shared<applicationstatustest::FakeApplicationStatus>();
  registry->register_(status, name);
  EXPECT_EQ(mosaicore::appStatus(registry), status);
  EXPECT_FALSE(mosaicore::appStatus(*registry)->isKestrelTier1());
  EXPECT_EQ(mosaicore::appStatus(std::shared_ptr<modulekit::SharedServicesProtocol>()), nullptr);
}

}  // namespace
