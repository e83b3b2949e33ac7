/*
 * Checks how scan parameters get their values and how small helpers around scan kinds behave. The
 * constructor may preset paths for a kind, and `apply` then copies the user's preferences over the
 * switches without touching the rest. The other tests cover the latest scan date, the sets of
 * running and finished kinds, and the display names with their fallback. Several tests change
 * process-wide settings such as the home folder, the resource path or the language, and put them
 * back before they end.
 */
#include "Mosaicore/Implementation/Scans/ScanParams.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/Scans/ScanContracts.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/LocalizedStrings.h"
#include "Platform/Foundation/Number.h"
#include "Tests/Mosaicore/Scans/ScanTestSupport.h"
#include "Tests/Support/TempFolder.h"

namespace {

using foundation::Number;
using koapi::KOAPIVirusScanTypes;
using mosaicore::ScanParams;
using mosaicore::ScanPreferencesStorage;
using mosaicore::ScanType;

// Converts without checking that the number has a named value, which lets the tests use kinds by
// their raw number.
KOAPIVirusScanTypes kind(int raw) { return static_cast<KOAPIVirusScanTypes>(raw); }

class ScanParamsTest : public scantest::StandardDefaultsTest {};

TEST_F(ScanParamsTest, KindTwoPresetsTheHomeFolderThenTheSystemApplicationSupportFolders) {
  const char* oldHome = std::getenv("HOME");
  // Copied into a string at once, because `setenv` may invalidate the pointer that `getenv`
  // returned.
  std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", "/home/someone", 1);
  foundation::FileManager::setSearchPathRootForTesting(folder_.path());
  // The paths are worked out in the constructor, so the overrides are needed only around this line
  // and are lifted before anything is checked.
  ScanParams preset(kind(2));
  foundation::FileManager::setSearchPathRootForTesting(std::nullopt);
  setenv("HOME", savedHome.c_str(), 1);

  EXPECT_EQ(preset.scannedPaths(), (std::vector<std::string>{"/home/someone", folder_ / "System/Application Support"}));
  // For these kinds the paths and the switch are absent, which differs from an empty list or a
  // switch set to false.
  for (int raw : {0, 1, 3, 7}) {
    ScanParams other(kind(raw));
    EXPECT_EQ(other.scanType(), kind(raw));
    EXPECT_FALSE(other.scannedPaths()) << raw;
    EXPECT_FALSE(other.scanPups()) << raw;
  }
}

// The switches follow each kind's preferences as they are when `apply` runs; the scan kind, the
// scanned paths and the members the preferences do not name stay as they were.
TEST_F(ScanParamsTest, ApplyCopiesEachKindsPreferences) {
  for (ScanType type :
       {ScanType::mac, ScanType::deep, ScanType::folder, ScanType::removables, ScanType::smart, ScanType::quick}) {
    auto preferences = ScanPreferencesStorage::LoadPreferences(type);
    ASSERT_NE(preferences, nullptr);
    // Kind 2 is used because it presets paths, so there is something that `apply` could wrongly
    // overwrite.
    ScanParams params(kind(2));
    auto preset = params.scannedPaths();
    // These two start with values on purpose: `apply` must leave the first alone and clear the
    // second.
    params.setAutoChest(Number(true));
    params.setExcludedPaths(std::vector<std::string>{"/old"});

    params.apply(*preferences);
    EXPECT_EQ(params.scanPups(), Number(true));
    EXPECT_EQ(params.scanTools(), Number(false));
    // Two switches depend on the kind: whole files are scanned for `folder` only, and archives for
    // each of these kinds but `smart` and `quick`.
    EXPECT_EQ(params.scanWholeFiles(), Number(type == ScanType::folder));
    EXPECT_EQ(params.scanArchives(), Number(type != ScanType::smart && type != ScanType::quick));
    EXPECT_EQ(params.scanTimeMachine(), Number(false));
    EXPECT_EQ(params.scanRemovableVolumes(), Number(false));
    EXPECT_EQ(params.scanNetworkVolumes(), Number(false));
    EXPECT_FALSE(params.excludedPaths()) << "no exclusions: absent, whatever was there";
    EXPECT_EQ(params.scannedPaths(), preset);
    EXPECT_EQ(params.scanType(), kind(2));
    EXPECT_EQ(params.autoChest(), Number(true));
    // These were never set and have no matching preference, so they must stay absent and not turn
    // into false or 0.
    EXPECT_FALSE(params.scanDatalessFiles());
    EXPECT_FALSE(params.heuristicsLevel());
    EXPECT_FALSE(params.scanFilesAge());

    // The second round flips each switch that can be set and adds exclusions, so a value left over
    // from the first `apply` would show.
    preferences->setReportPups(false);
    preferences->setReportTools(true);
    preferences->setScanTimeMachine(true);
    preferences->setScanRemovables(true);
    preferences->setScanNetwork(true);
    preferences->setExclusions({"/a", "/b"});
    params.apply(*preferences);
    EXPECT_EQ(params.scanPups(), Number(false));
    EXPECT_EQ(params.scanTools(), Number(true));
    EXPECT_EQ(params.scanTimeMachine(), Number(true));
    EXPECT_EQ(params.scanRemovableVolumes(), Number(true));
    EXPECT_EQ(params.scanNetworkVolumes(), Number(true));
    EXPECT_EQ(params.excludedPaths(), (std::vector<std::string>{"/a", "/b"}));

    // A later change of the preferences does not reach the filled object.
    preferences->setExclusions({});
    preferences->setReportPups(true);
    EXPECT_EQ(params.excludedPaths(), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(params.scanPups(), Number(false));
    // Together with the two calls above, these bring the preferences back to the values expected
    // at the start of the pass, so nothing carries over to later users of the storage.
    preferences->setReportTools(false);
    preferences->setScanTimeMachine(false);
    preferences->setScanRemovables(false);
    preferences->setScanNetwork(false);
  }
}

// Supplies dates from a fixed map, so `latest`, which comes from the base class, can be tested on
// its own. A kind without an entry has no date.
class FixedScanDates : public mosaicore::ScanDates {
 public:
  explicit FixedScanDates(std::map<ScanType, foundation::Date> dates) : dates_(std::move(dates)) {}
  std::optional<foundation::Date> operator[](ScanType type) const override {
    auto found = dates_.find(type);
    // The date is wrapped explicitly because both branches of the conditional need a common type
    // with `nullopt`.
    return found == dates_.end() ? std::nullopt : std::optional(found->second);
  }

 private:
  std::map<ScanType, foundation::Date> dates_;
};

TEST(ScanContractsTest, LatestDateOfTheKindsThatHaveOne) {
  FixedScanDates dates({{ScanType::mac, {100}}, {ScanType::quick, {300}}, {ScanType::deep, {200}}});
  // The order of the kinds must not matter, and kinds without a date are skipped: `usb` and
  // `custom` have none, so 200 from `deep` is the answer. If no kind has a date, or none is given,
  // the result is empty.
  EXPECT_EQ(dates.latest({ScanType::mac, ScanType::quick}), foundation::Date{300});
  EXPECT_EQ(dates.latest({ScanType::quick, ScanType::mac}), foundation::Date{300});
  EXPECT_EQ(dates.latest({ScanType::usb, ScanType::deep, ScanType::custom}), foundation::Date{200});
  EXPECT_EQ(dates.latest({ScanType::usb, ScanType::smart}), std::nullopt);
  EXPECT_EQ(dates.latest({}), std::nullopt);
}

TEST(ScanContractsTest, ScanCountsHoldEachKindOnce) {
  // Both lists drop duplicates on their own: `mac` given twice as running is held once, as is
  // `quick` among the finished.
  mosaicore::ScanCounts counts({ScanType::mac, ScanType::mac, ScanType::usb}, {ScanType::quick, ScanType::quick});
  EXPECT_EQ(counts.running, (std::set<ScanType>{ScanType::mac, ScanType::usb}));
  EXPECT_EQ(counts.finished, (std::set<ScanType>{ScanType::quick}));
}

// The names come from the framework's string table, in the user's language, with the English text where
// the table has none; `usb` shares the name of `removables`.
TEST(ScanContractsTest, NamesComeFromTheFrameworksTableWithTheEnglishTextAsFallback) {
  const std::map<ScanType, std::string> english = {
      {ScanType::mac, "Mac Scan"},         {ScanType::deep, "Deep Scan"},
      {ScanType::folder, "Targeted Scan"}, {ScanType::removables, "External Storage Scan"},
      {ScanType::custom, "Custom Scans"},  {ScanType::smart, "Smart Scan"},
      {ScanType::quick, "Quick Scan"},     {ScanType::usb, "External Storage Scan"},
  };
  // Fixes the language, so the result does not depend on the user's settings.
  foundation::StringTables::setPreferredLanguagesForTesting(std::vector<std::string>{"en"});
  // Without a resource folder the names below would match through the English fallback alone, and
  // the table would go untested.
  ASSERT_TRUE(foundation::FrameworkBundle::resourcePath());
  for (const auto& [type, text] : english) EXPECT_EQ(mosaicore::name(type), text);

  testsupport::TempFolder resources("names");
  // The German table holds a single key. `removables` and `usb` both find it, while `quick` has no
  // entry and falls back to English.
  resources.write("de.lproj/Localizable.json", R"({"scans_results_scanType_removables": "Externe Speicherprüfung"})");
  foundation::FrameworkBundle::setResourcePath(resources.path());
  foundation::StringTables::setPreferredLanguagesForTesting(std::vector<std::string>{"de"});
  EXPECT_EQ(mosaicore::name(ScanType::usb), "Externe Speicherprüfung");
  EXPECT_EQ(mosaicore::name(ScanType::removables), "Externe Speicherprüfung");
  EXPECT_EQ(mosaicore::name(ScanType::quick), "Quick Scan");
  // Both settings apply to the whole process, so they are cleared for the tests that follow.
  foundation::FrameworkBundle::setResourcePath(std::nullopt);
  foundation::StringTables::setPreferredLanguagesForTesting(std::nullopt);
}

}  // namespace
