// The launchers and small values beside the workers: update start and phases, the uninstaller and the
// shield disable options.
#include <gtest/gtest.h>

#include "Mosaicore/Implementation/KOAPIModelWorkers/MCUninstallLauncher.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/MCUpdateLauncher.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldDisableOptions.h"
#include "Platform/AppKit/WorkspaceOpener.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Tests/Mosaicore/KOAPIModelWorkers/BackEndFixture.h"

namespace {

using mosaicore::UpdatePhases;
using mosaicore::UpdateResults;

using LaunchersTest = workertest::BackEndTest;

TEST(UpdatePhasesTest, TheFirstFinishedPhaseGivesTheResult) {
  struct Progress final : mosaicore::UpdateProgress {
    std::vector<UpdatePhases> vps, program;
    std::vector<UpdatePhases> vpsPhases() const override { return vps; }
    std::vector<UpdatePhases> programPhases() const override { return program; }
  } progress;
  progress.vps = {UpdatePhases::check{}, UpdatePhases::download{}, UpdatePhases::finished{UpdateResults::updated},
                  UpdatePhases::finished{UpdateResults::generalError}};
  progress.program = {UpdatePhases::check{}, UpdatePhases::install{}};
  EXPECT_EQ(progress.vpsResult(), UpdateResults::updated);
  EXPECT_EQ(progress.programResult(), std::nullopt);
  progress.program.clear();
  EXPECT_EQ(progress.programResult(), std::nullopt);

  mosaicore::UpdateObstructor obstructor("A scan is running");
  toolkit::assign(obstructor.reason(), std::string("Offline"));
  EXPECT_EQ(obstructor.reason()->get(), "Offline");
}

TEST_F(LaunchersTest, StartUpdateAnswersWhetherTheBackEndStartedIt) {
  const auto types = koapi::KOAPIUpdateTypes::vps | koapi::KOAPIUpdateTypes::program;
  EXPECT_TRUE(mosaicore::MCUpdateLauncher::startUpdate(types, factory));
  EXPECT_EQ(backEnd->receivedCalls().back(), (koapi::simulator::ReceivedCall{"start", "3"}));

  logs->clear();
  backEnd->failNextCall("start", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::busy));
  EXPECT_FALSE(mosaicore::MCUpdateLauncher::startUpdate(types, factory));
  backEnd->answerNextCallEmpty("createUpdateManager");
  EXPECT_FALSE(mosaicore::MCUpdateLauncher::startUpdate(types, factory));
  EXPECT_TRUE(logs->messages().empty());
  EXPECT_FALSE(mosaicore::MCUpdateLauncher::startUpdate(types, nullptr));
}

TEST_F(LaunchersTest, TheUninstallerIsOpenedAsOneFileURL) {
  auto opener = std::make_shared<appkit::RecordingWorkspaceOpener>(false);
  appkit::WorkspaceOpener::setCurrent(opener);
  mosaicore::MCUninstallLauncher::runUninstaller();
  appkit::WorkspaceOpener::setCurrent(nullptr);
  const auto expected = foundation::URL::fileURLWithPath(mosaicore::MCUninstallLauncher::kUninstallerPath);
  ASSERT_EQ(opener->openedURLs().size(), 1u);
  EXPECT_EQ(opener->openedURLs()[0].description(), expected.description());
  EXPECT_EQ(logs->messages(), std::vector<std::string>{"Opening URL " + expected.description()});
}

TEST(ShieldDisableOptionsTest, TheRuntimeReadsTheRawTypeAndTheDateAndSetsNothing) {
  mosaicore::ShieldDisableOptions untilRestart(koapi::KOAPIShieldDisableTypes::untilRestart, std::nullopt);
  EXPECT_EQ(std::any_cast<foundation::Number>(untilRestart.valueForKey("type")), foundation::Number(2));
  EXPECT_FALSE(untilRestart.valueForKey("untilTime").has_value());

  mosaicore::ShieldDisableOptions untilTime(koapi::KOAPIShieldDisableTypes::untilTime, foundation::Date{1.7e9});
  EXPECT_EQ(std::any_cast<foundation::Date>(untilTime.valueForKey("untilTime")), foundation::Date{1.7e9});
  EXPECT_TRUE(untilTime.respondsToSelector("type"));
  EXPECT_FALSE(untilTime.respondsToSelector("setType:"));
  EXPECT_THROW(untilTime.setValueForKey("untilTime", std::any()), foundation::NSError);
}

}  // namespace
