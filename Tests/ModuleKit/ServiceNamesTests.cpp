#include "ModuleKit/Services/ServiceNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/Services/ServiceAccessors.h"
#include "Platform/Foundation/JSON.h"

namespace {

using namespace modulekit;

// One object that adopts every service interface, so that each accessor has something to find.
class EveryService : public virtual BackgroundServiceProtocol,
                     public AccountProviding,
                     public AppTerminating,
                     public ApplicationMorphing,
                     public CleanupProviding,
                     public CustomURLWatching,
                     public DetectionAlertDisplaying,
                     public DockServiceProtocol,
                     public FirstRunProviding,
                     public HelpContextProviding,
                     public IPMProviderProtocol,
                     public PikeCrossInstalling,
                     public MainWindowSheetDisplaying,
                     public QIRProviding,
                     public TEVWatching,
                     public NotificationDisplaying,
                     public Onboarding,
                     public OneShotOperatorsProviding,
                     public ProductFeaturesRegistrator,
                     public ScanProviding,
                     public VPNSharedFeatureProtocol,
                     public DroverConfigProviding,
                     public SimulatorProviding,
                     public StatusBarServiceProtocol,
                     public TaskScheduling,
                     public UserStorageProviding,
                     public VariantConfigurator,
                     public HNSProviding,
                     public TallyReporting {
 public:
  bool presentViewControllerAsSheet(const std::shared_ptr<appkit::ViewController>&, bool,
                                    const std::shared_ptr<appkit::Window>&, CompletionHandler) override {
    return true;
  }
  void showWizard(std::optional<SystemAccessRights>, std::optional<SetupWizardContext>) override {}
  std::optional<bool> boolValue(const std::string&) const override { return std::nullopt; }
  void setJSON(const nlohmann::json&, const UserStorageKeys&) override {}
  nlohmann::json getJSON(const UserStorageKeys&) const override { return nullptr; }
};

class UnrelatedService : public BackgroundServiceProtocol {};

using Accessor = std::function<std::shared_ptr<foundation::Object>(const std::shared_ptr<SharedServicesProtocol>&)>;

struct Row {
  const std::string& name;
  const char* expectedName;
  Accessor accessor;
};

template <class P>
Accessor accessorOf(std::shared_ptr<P> (*function)(const std::shared_ptr<SharedServicesProtocol>&)) {
  return [function](const std::shared_ptr<SharedServicesProtocol>& services) {
    return std::shared_ptr<foundation::Object>(function(services));
  };
}

std::vector<Row> rows() {
  return {
      {ServiceName::AccountProviding, "com.ko.AccountProvider", accessorOf<AccountProviding>(&account)},
      {ServiceName::AppTerminatingService, "AppTerminatingServiceServiceName",
       accessorOf<AppTerminating>(&appTerminator)},
      {ServiceName::ApplicationMorphing, "com.ko.application.morphing.providing",
       accessorOf<ApplicationMorphing>(&appMorphing)},
      {ServiceName::CleanupProvider, "com.ko.cleanupprovider", accessorOf<CleanupProviding>(&cleanup)},
      {ServiceName::CustomURLWatcher, "com.ko.urlWatcher", accessorOf<CustomURLWatching>(&customURLWatcher)},
      {ServiceName::DetectionAlertDisplaying, "com.ko.AlertDisplaying",
       accessorOf<DetectionAlertDisplaying>(&alertDisplaying)},
      {ServiceName::Dock, "com.ko.dock", accessorOf<DockServiceProtocol>(&dock)},
      {ServiceName::FirstRun, "com.ko.firstRun", accessorOf<FirstRunProviding>(&firstRun)},
      {ServiceName::HelpContextProvider, "com.ko.helpcontext", accessorOf<HelpContextProviding>(&helpContext)},
      {ServiceName::IPMProvider, "com.ko.IPMProvider", accessorOf<IPMProviderProtocol>(&ipm)},
      {ServiceName::PikeCrossInstall, "com.ko.PikeCrossInstall", accessorOf<PikeCrossInstalling>(&pikeCrossinstall)},
      {ServiceName::MainWindowSheetDisplaying, "com.ko.sheet.displayer",
       accessorOf<MainWindowSheetDisplaying>(&mainWindowSheetDisplay)},
      {ServiceName::QIRProviding, "com.ko.QIRProvider", accessorOf<QIRProviding>(&qirProvider)},
      {ServiceName::TEVWatching, "com.ko.TEV", accessorOf<TEVWatching>(&tev)},
      {ServiceName::NotificationDisplaying, "com.ko.notificationDisplaying",
       accessorOf<NotificationDisplaying>(&notificationsDisplay)},
      {ServiceName::Onboarding, "com.ko.onboarding", accessorOf<Onboarding>(&onboarding)},
      {ServiceName::OneShotOperatorsProvidingService, "OneShotOperatorsProvidingService",
       accessorOf<OneShotOperatorsProviding>(&oneShotOperatorsProvider)},
      {ServiceName::ProductFeatures, "com.ko.product.features", accessorOf<ProductFeaturesRegistrator>(&features)},
      {ServiceName::ScanProviding, "com.ko.scanProviding", accessorOf<ScanProviding>(&scanProvider)},
      {ServiceName::VPNShared, "com.ko.vpn.shared", accessorOf<VPNSharedFeatureProtocol>(&vpnShared)},
      {ServiceName::DroverConfigProviding, "com.ko.droverConfigProviding", accessorOf<DroverConfigProviding>(&drover)},
      {ServiceName::SimulatorProvider, "com.ko.simulator.provider", accessorOf<SimulatorProviding>(&simulator)},
      {ServiceName::StatusBar, "com.ko.statusBar", accessorOf<StatusBarServiceProtocol>(&statusBar)},
      {ServiceName::taskScheduling, "com.ko.taskScheduling", accessorOf<TaskScheduling>(&taskScheduler)},
      {ServiceName::UserStorageProviding, "com.ko.userStorageProviding",
       accessorOf<UserStorageProviding>(&userStorage)},
      {ServiceName::VariantConfigurator, "com.ko.VariantConfig", accessorOf<VariantConfigurator>(&variantConfigurator)},
      {ServiceName::HNSProviding, "com.ko.HNSProviding", accessorOf<HNSProviding>(&hns)},
      {ServiceName::AnalyticsReporting, "ModuleKit.ServiceName.AnalyticsReporting", accessorOf<TallyReporting>(&tally)},
  };
}

std::shared_ptr<SharedServicesProtocol> makeRegistry() {
  return std::make_shared<ModuleManager>(ModuleManager::Configuration{});
}

TEST(ServiceAccessorsTest, NamesAreDistinctAndSpelledAsRegisteredByTheApplication) {
  std::unordered_set<std::string> seen;
  for (const auto& row : rows()) {
    EXPECT_EQ(row.name, row.expectedName);
    EXPECT_TRUE(seen.insert(row.name).second) << row.name;
  }
}

// Each accessor finds an adopting object under its own name only, and nothing of another kind.
TEST(ServiceAccessorsTest, EachAccessorAnswersOnlyAnAdoptingObjectUnderItsOwnName) {
  for (const auto& row : rows()) {
    SCOPED_TRACE(row.name);
    auto registry = makeRegistry();
    EXPECT_EQ(row.accessor(registry), nullptr);  // nothing registered

    // Registered under every other name: the accessor must not look there.
    auto service = std::make_shared<EveryService>();
    for (const auto& other : rows()) {
      if (other.name != row.name) registry->register_(service, other.name);
    }
    EXPECT_EQ(row.accessor(registry), nullptr);

    registry->register_(service, row.name);
    auto found = row.accessor(registry);
    EXPECT_EQ(dynamic_cast<EveryService*>(found.get()), service.get());

    registry->register_(std::make_shared<UnrelatedService>(), row.name);
    EXPECT_EQ(row.accessor(registry), nullptr);  // of another kind
  }
}

TEST(ServiceAccessorsTest, ReferenceFormsAgreeAndANullRegistryHasNoServices) {
  auto registry = makeRegistry();
  auto service = std::make_shared<EveryService>();
  registry->register_(service, ServiceName::Dock);
  EXPECT_EQ(dock(*registry), dock(registry));
  EXPECT_NE(dock(*registry), nullptr);
  EXPECT_EQ(dock(std::shared_ptr<SharedServicesProtocol>()), nullptr);
}

// Records what the sheet presentation defaults pass to the requirement.
class RecordingSheetDisplayer : public MainWindowSheetDisplaying {
 public:
  bool presentViewControllerAsSheet(const std::shared_ptr<appkit::ViewController>&, bool dismissOnScreenTransition,
                                    const std::shared_ptr<appkit::Window>& parentWindow,
                                    CompletionHandler completionHandler) override {
    calls.push_back({dismissOnScreenTransition, parentWindow == nullptr});
    if (completionHandler) completionHandler(1000);
    return answer;
  }
  struct Call {
    bool dismissOnScreenTransition;
    bool parentIsMainWindow;
  };
  std::vector<Call> calls;
  bool answer = true;
};

TEST(ServiceDefaultsTest, SheetPresentationPassesTheFlagTheMainWindowAndTheCompletion) {
  RecordingSheetDisplayer displayer;
  MainWindowSheetDisplaying& sheets = displayer;
  std::vector<MainWindowSheetDisplaying::ModalResponse> responses;
  auto record = [&](MainWindowSheetDisplaying::ModalResponse response) { responses.push_back(response); };

  EXPECT_TRUE(sheets.presentAsSheet(nullptr, record));
  displayer.answer = false;
  EXPECT_FALSE(sheets.presentAsSheet(nullptr, true, record));

  ASSERT_EQ(displayer.calls.size(), 2u);
  EXPECT_FALSE(displayer.calls[0].dismissOnScreenTransition);
  EXPECT_TRUE(displayer.calls[1].dismissOnScreenTransition);
  EXPECT_TRUE(displayer.calls[0].parentIsMainWindow);
  EXPECT_TRUE(displayer.calls[1].parentIsMainWindow);
  EXPECT_EQ(responses, (std::vector<MainWindowSheetDisplaying::ModalResponse>{1000, 1000}));
}

TEST(ServiceDefaultsTest, WizardWithoutContextPassesTheRightsAndNoContext) {
  class RecordingOnboarding : public Onboarding {
   public:
    void showWizard(std::optional<SystemAccessRights> rights, std::optional<SetupWizardContext> context) override {
      this->rights = rights;
      this->context = context;
    }
    std::optional<SystemAccessRights> rights;
    std::optional<SetupWizardContext> context = SetupWizardContext::smartVPN;
  };
  RecordingOnboarding recording;
  Onboarding& onboarding = recording;
  onboarding.showWizard(SystemAccessRights::fda | SystemAccessRights::vpn);
  EXPECT_EQ(recording.rights, SystemAccessRights::fda | SystemAccessRights::vpn);
  EXPECT_EQ(recording.context, std::nullopt);
}

TEST(ServiceDefaultsTest, EUWithdrawalIsShownUnlessTheRemoteConfigurationSaysOtherwise) {
  class Configuration : public DroverConfigProviding {
   public:
    std::optional<bool> boolValue(const std::string& forKey) const override {
      askedKeys.push_back(forKey);
      return value;
    }
    std::optional<bool> value;
    mutable std::vector<std::string> askedKeys;
  };
  Configuration configuration;
  EXPECT_TRUE(configuration.showEUWithdrawal());
  configuration.value = false;
  EXPECT_FALSE(configuration.showEUWithdrawal());
  configuration.value = true;
  EXPECT_TRUE(configuration.showEUWithdrawal());
  EXPECT_EQ(configuration.askedKeys, (std::vector<std::string>(3, "showEUWithdrawal")));
}

TEST(ServiceVocabulariesTest, SetupWizardContextMatchesRawValuesExactly) {
  EXPECT_EQ(foundation::fromRawValue<SetupWizardContext>("killSwitch"), SetupWizardContext::killSwitch);
  EXPECT_EQ(foundation::fromRawValue<SetupWizardContext>("smartVPN"), SetupWizardContext::smartVPN);
  EXPECT_EQ(foundation::fromRawValue<SetupWizardContext>("KillSwitch"), std::nullopt);
  EXPECT_EQ(foundation::fromRawValue<SetupWizardContext>(""), std::nullopt);
}

TEST(ServiceVocabulariesTest, QIRFeatureTypeHasTwentyOneKindsReadAndWrittenAsTheirNumber) {
  auto cases = foundation::allCases<QIRFeatureType>();
  ASSERT_EQ(cases.size(), 21u);
  for (std::uint32_t raw = 0; raw < cases.size(); ++raw) {
    EXPECT_EQ(foundation::rawValue(cases[raw]), raw);
    EXPECT_EQ(foundation::fromRawValue<QIRFeatureType>(raw), cases[raw]);
  }
  EXPECT_EQ(foundation::fromRawValue<QIRFeatureType>(20), QIRFeatureType::familyProtection);
  EXPECT_EQ(foundation::fromRawValue<QIRFeatureType>(21), std::nullopt);
  EXPECT_EQ(foundation::fromRawValue<QIRFeatureType>(-1), std::nullopt);

  EXPECT_EQ(nlohmann::json(QIRFeatureType::vpn), nlohmann::json(1));
  EXPECT_EQ(foundation::json::get<QIRFeatureType>(nlohmann::json(20)), QIRFeatureType::familyProtection);
  for (const char* bad : {"21", "-1", "\"1\"", "1.5", "true", "null"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(foundation::json::get<QIRFeatureType>(foundation::parseJSON(bad)), foundation::JSONError);
  }
}

TEST(ServiceVocabulariesTest, UserStorageKeysAreWrittenAsLiteralsAndComparedByText) {
  struct Case {
    const UserStorageKeys& key;
    const char* raw;
  };
  for (const auto& [key, raw] :
       std::vector<Case>{{UserStorageKeys::guestAccount, "guestAccount"},
                         {UserStorageKeys::webShieldAutoBlock, "WebShieldAutoBlock"},
                         {UserStorageKeys::mailShieldAutoBlock, "MailShieldAutoBlock"},
                         {UserStorageKeys::openUIAfterLogin, "openUIAfterLogin"},
                         {UserStorageKeys::openUIAfterUpdate, "openUIAfterUpdate"},
                         {UserStorageKeys::showUpdateNotifications, "showUpdateNotifications"}}) {
    EXPECT_EQ(key.rawValue, raw);
  }
  UserStorageKeys literal = "guestAccount";
  EXPECT_EQ(literal, UserStorageKeys::guestAccount);
  EXPECT_NE(UserStorageKeys("webShieldAutoBlock"), UserStorageKeys::webShieldAutoBlock);
  std::unordered_set<UserStorageKeys> keys{UserStorageKeys::guestAccount, literal, "other"};
  EXPECT_EQ(keys.size(), 2u);

  DroverConfigKeys droverKey = "showEUWithdrawal";
  EXPECT_EQ(droverKey.value, "showEUWithdrawal");
}

TEST(ServiceVocabulariesTest, SystemAccessRightsInsertAndRemoveReportWhatChanged) {
  SystemAccessRights rights;
  EXPECT_TRUE(rights.insert(SystemAccessRights::fda));
  EXPECT_FALSE(rights.insert(SystemAccessRights::fda));
  EXPECT_TRUE(rights.insert(SystemAccessRights::fda | SystemAccessRights::kext));  // one bit new
  EXPECT_EQ(rights.rawValue, 3);

  EXPECT_EQ(rights.remove(SystemAccessRights::kext | SystemAccessRights::vpn), SystemAccessRights::kext);
  EXPECT_EQ(rights.remove(SystemAccessRights::vpn), std::nullopt);
  EXPECT_EQ(rights, SystemAccessRights::fda);

  SystemAccessRights all;
  for (auto right : SystemAccessRights::allExistingRights) all = all | right;
  EXPECT_EQ(all.rawValue, 127);
  EXPECT_EQ(SystemAccessRights::allExistingRights[3], SystemAccessRights::proxy);
  EXPECT_EQ((all ^ SystemAccessRights::scan).subtracting(SystemAccessRights::cert).rawValue, 127 - 16 - 32);
}

}  // namespace
