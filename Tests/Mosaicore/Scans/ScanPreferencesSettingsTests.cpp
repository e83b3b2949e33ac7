/*
 * Checks the scan preferences of every scan kind against a table of defaults, then their storage
 * keys and the change signal they share. The fixture points the standard user defaults at a fresh
 * file for each test, so no stored value leaks from one test to the next. The preference objects
 * go through that live store, which tests reach with `store()` and which also answers with
 * registered defaults. `persisted()` opens a new store on the same file and so shows just what was
 * written; comparing the two tells a default from a stored value.
 */
#include "Mosaicore/ScanPreferencesSettings.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Foundation/Number.h"
#include "Tests/Mosaicore/Scans/ScanTestSupport.h"
#include "Tests/Mosaicore/SharedLogger/SharedLoggerTestSupport.h"

namespace {

using foundation::AnyDictionary;
using foundation::Number;
using mosaicore::ScanPreferences;
using mosaicore::ScanPreferencesStorage;
using mosaicore::ScanType;

class ScanPreferencesSettingsTest : public scantest::StandardDefaultsTest {};

// One row of expected values. The rows below fill the seven Booleans by position, so reordering
// them here changes the meaning of every row without a compile error.
struct Defaults {
  ScanType type;
  const char* prefix;  // null: no stored preferences
  bool reportPups, reportTools, scanWholeFiles, scanTimeMachine, scanArchives, scanRemovables, scanNetwork;
};
// The rows differ in few places: `folder` is the one kind that scans whole files by default, and
// `smart` and `quick` are the two that leave archives out.
const Defaults kDefaults[] = {
    {ScanType::mac, "MacScan", true, false, false, false, true, false, false},
    {ScanType::deep, "FullSystemScan", true, false, false, false, true, false, false},
    {ScanType::folder, "CustomScan", true, false, true, false, true, false, false},
    {ScanType::removables, "RemovableScan", true, false, false, false, true, false, false},
    {ScanType::custom, nullptr, true, false, false, false, true, false, false},
    {ScanType::smart, "SmartScan", true, false, false, false, false, false, false},
    {ScanType::quick, "QuickScan", true, false, false, false, false, false, false},
    {ScanType::usb, nullptr, true, false, false, false, true, false, false},
};

// The defaults of every kind, and the stored preferences reading them while nothing is stored;
// `custom` and `usb` are refused without touching the store.
TEST_F(ScanPreferencesSettingsTest, EveryKindReadsItsDefaultsWhileNothingIsStored) {
  for (const Defaults& d : kDefaults) {
    SCOPED_TRACE(d.prefix ? d.prefix : "no prefix");
    auto defaults = ScanPreferencesStorage::LoadDefaults(d.type);
    EXPECT_EQ(defaults->reportPups(), d.reportPups);
    EXPECT_EQ(defaults->reportTools(), d.reportTools);
    EXPECT_EQ(defaults->scanWholeFiles(), d.scanWholeFiles);
    EXPECT_EQ(defaults->scanTimeMachine(), d.scanTimeMachine);
    EXPECT_EQ(defaults->scanArchives(), d.scanArchives);
    EXPECT_TRUE(defaults->exclusions().empty());
    EXPECT_EQ(defaults->scanRemovables(), d.scanRemovables);
    EXPECT_EQ(defaults->scanNetwork(), d.scanNetwork);

    EXPECT_EQ(mosaicore::defaultsKeyPrefix(d.type), d.prefix ? std::optional<std::string>(d.prefix) : std::nullopt);
    auto preferences = ScanPreferencesStorage::LoadPreferences(d.type);
    // A refused kind has to leave the loop here: the checks below dereference `preferences` and
    // build a key from `d.prefix`, and both are null for it.
    if (!d.prefix) {
      EXPECT_EQ(preferences, nullptr);
      continue;
    }
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(preferences->reportPups(), d.reportPups);
    EXPECT_EQ(preferences->reportTools(), d.reportTools);
    EXPECT_EQ(preferences->scanWholeFiles(), d.scanWholeFiles);
    EXPECT_EQ(preferences->scanTimeMachine(), d.scanTimeMachine);
    EXPECT_EQ(preferences->scanArchives(), d.scanArchives);
    EXPECT_TRUE(preferences->exclusions().empty());
    EXPECT_EQ(preferences->scanRemovables(), d.scanRemovables);
    EXPECT_EQ(preferences->scanNetwork(), d.scanNetwork);
    // The defaults are registered under the kind's keys, never written.
    EXPECT_EQ(store()->optionalBool(std::string(d.prefix) + "ScanArchives"), d.scanArchives);
  }
  // The live store also lists registered defaults, so this catches a key registered under a wrong
  // or missing prefix by any load above, including the loads for `custom` and `usb`.
  for (const auto& [key, value] : store()->dictionaryRepresentation()) {
    bool prefixed = false;
    for (const Defaults& d : kDefaults) prefixed = prefixed || (d.prefix && key.starts_with(d.prefix));
    EXPECT_TRUE(prefixed) << key << " has no kind's prefix";
  }
  // A new store on the file finds nothing, which proves that loading and reading registered
  // defaults without saving them.
  EXPECT_TRUE(persisted()->dictionaryRepresentation().empty());
}

// Each Boolean under its key: the opposite of the default is stored, the default removes the key.
TEST_F(ScanPreferencesSettingsTest, BooleansAreStoredUnderTheirKeysUnlessTheyEqualTheDefault) {
  // `write` and `read` wrap one setter and getter pair, so a single loop can drive properties of
  // different preference classes.
  struct Case {
    const char* key;
    bool defaultValue;
    std::function<void(bool)> write;
    std::function<bool()> read;
  };
  // These objects must outlive `cases`, whose lambdas capture them by reference.
  auto deep = ScanPreferencesStorage::LoadPreferences(ScanType::deep);
  auto folder = ScanPreferencesStorage::LoadPreferences(ScanType::folder);
  auto mac = ScanPreferencesStorage::LoadPreferences(ScanType::mac);
  auto quick = ScanPreferencesStorage::LoadPreferences(ScanType::quick);
  auto smart = ScanPreferencesStorage::LoadSmartScanPreferences();
  auto removables = ScanPreferencesStorage::LoadRemovablesScanPreferences();
  // The key texts are the storage format and do not follow the method names throughout:
  // `setEnableAdvancedStep` writes `SmartScanEnableSecurityStep`, and `setEnablePerformanceScan`
  // writes `SmartScanEnablePerformanceStep`. Renaming a key would orphan values already stored
  // under it.
  const Case cases[] = {
      {"FullSystemScanReportPup", true, [&](bool v) { deep->setReportPups(v); }, [&] { return deep->reportPups(); }},
      {"CustomScanScanWholeFiles", true, [&](bool v) { folder->setScanWholeFiles(v); },
       [&] { return folder->scanWholeFiles(); }},
      {"MacScanScanWholeFiles", false, [&](bool v) { mac->setScanWholeFiles(v); },
       [&] { return mac->scanWholeFiles(); }},
      {"MacScanReportTools", false, [&](bool v) { mac->setReportTools(v); }, [&] { return mac->reportTools(); }},
      {"MacScanScanTimeMachine", false, [&](bool v) { mac->setScanTimeMachine(v); },
       [&] { return mac->scanTimeMachine(); }},
      {"QuickScanScanArchives", false, [&](bool v) { quick->setScanArchives(v); },
       [&] { return quick->scanArchives(); }},
      {"MacScanScanRemovableVolumes", false, [&](bool v) { mac->setScanRemovables(v); },
       [&] { return mac->scanRemovables(); }},
      {"MacScanScanNetworkVolumes", false, [&](bool v) { mac->setScanNetwork(v); }, [&] { return mac->scanNetwork(); }},
      {"SmartScanEnableUpdateStep", true, [&](bool v) { smart->setEnableUpdateStep(v); },
       [&] { return smart->enableUpdateStep(); }},
      {"SmartScanEnableScanningStep", true, [&](bool v) { smart->setEnableScanningStep(v); },
       [&] { return smart->enableScanningStep(); }},
      {"SmartScanEnableSecurityStep", true, [&](bool v) { smart->setEnableAdvancedStep(v); },
       [&] { return smart->enableAdvancedStep(); }},
      {"SmartScanEnablePrivacyScan", true, [&](bool v) { smart->setEnablePrivacyScan(v); },
       [&] { return smart->enablePrivacyScan(); }},
      {"SmartScanEnableTrackingScan", true, [&](bool v) { smart->setEnableTrackingScan(v); },
       [&] { return smart->enableTrackingScan(); }},
      {"SmartScanEnablePerformanceStep", true, [&](bool v) { smart->setEnablePerformanceScan(v); },
       [&] { return smart->enablePerformanceScan(); }},
      {"SmartScanSkipSuccessScreens", false, [&](bool v) { smart->setSkipSuccessScreens(v); },
       [&] { return smart->skipSuccessScreens(); }},
      {"RemovableScanNotifyOnDeviceMount", false, [&](bool v) { removables->setNotifyOnDeviceMount(v); },
       [&] { return removables->notifyOnDeviceMount(); }},
  };
  // For `MacScanReportTools`, whose default is false, the loop writes true and finds true in the
  // file, then writes false and finds the key gone while the getter still answers false. Each row
  // ends with its key removed, so the rows do not affect one another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.read(), c.defaultValue);
    c.write(!c.defaultValue);
    EXPECT_EQ(c.read(), !c.defaultValue);
    // The result is an optional, so an absent key does not pass for a stored false. That matters
    // for rows with a true default, such as `CustomScanScanWholeFiles`, where false has to be in
    // the file.
    EXPECT_EQ(persisted()->optionalBool(c.key), !c.defaultValue);
    c.write(c.defaultValue);
    EXPECT_EQ(c.read(), c.defaultValue);
    EXPECT_FALSE(persisted()->object(c.key)) << "the default is removed, not stored";
  }
}

// Both stored values are the opposite of the kind's defaults (tools false, PUPs true), so a getter
// that fell back to the default on an unexpected type would fail here. The values are set after
// the object was created, so it must read the store at the time of the call.
TEST_F(ScanPreferencesSettingsTest, AStoredValueOfAnotherKindIsReadWithTheStoresBooleanReading) {
  auto mac = ScanPreferencesStorage::LoadPreferences(ScanType::mac);
  store()->set(std::string("YES"), "MacScanReportTools");
  store()->set(Number(0), "MacScanReportPup");
  EXPECT_TRUE(mac->reportTools());
  EXPECT_FALSE(mac->reportPups());
}

TEST_F(ScanPreferencesSettingsTest, ExclusionsReadTextsAndTheOlderFormAndNothingElse) {
  auto mac = ScanPreferencesStorage::LoadPreferences(ScanType::mac);
  const std::string key = "MacScanScanExclusions";
  // Builds an entry of the older form, a dictionary whose `path` is the exclusion; the `name`
  // beside it must not show up in the result.
  auto item = [](std::string path) { return AnyDictionary{{"path", std::move(path)}, {"name", std::string("x")}}; };
  struct Case {
    const char* label;
    std::any stored;
    std::vector<std::string> expected;
  };
  // The array as a whole decides the form. In an array of dictionaries, an entry without a path is
  // skipped and the others are kept, but an array mixing a text with a number or a dictionary
  // gives an empty list, not its readable part. A bare text is not taken as a list of one.
  const Case cases[] = {
      {"texts", std::vector<std::any>{std::string("/a"), std::string("/b")}, {"/a", "/b"}},
      {"older form", std::vector<std::any>{item("/a"), item("/b")}, {"/a", "/b"}},
      {"older form, one without a path",
       std::vector<std::any>{item("/a"), AnyDictionary{{"name", std::string("x")}}},
       {"/a"}},
      {"older form with a number", std::vector<std::any>{AnyDictionary{{"path", Number(1)}}}, {}},
      {"a text and a number", std::vector<std::any>{std::string("/a"), Number(1)}, {}},
      {"a text and a dictionary", std::vector<std::any>{std::string("/a"), item("/b")}, {}},
      {"not an array", std::string("/a"), {}},
  };
  for (const Case& c : cases) {
    // The value goes in through the store, past `setExclusions`, because the setter writes plain
    // texts and could not produce the other shapes.
    store()->set(c.stored, key);
    EXPECT_EQ(mac->exclusions(), c.expected) << c.label;
  }

  // Writing stores plain texts; an empty list removes the key.
  mac->setExclusions({"/x", "/y"});
  EXPECT_EQ(persisted()->stringArray(key), (std::vector<std::string>{"/x", "/y"}));
  mac->setExclusions({});
  EXPECT_FALSE(persisted()->object(key));
  EXPECT_TRUE(mac->exclusions().empty());
}

// A path is bytes on this system, so a chooser can hand over one that is not UTF-8: the store cannot hold
// it. The other paths are stored, the refused one is named once in the log (escaped), and the write is
// still announced.
TEST_F(ScanPreferencesSettingsTest, AnExclusionThatIsNotUTF8IsLoggedOnceAndTheOthersAreKept) {
  // Clearing after the capture starts drops lines logged up to then, so the counts below cover
  // this test's writes alone.
  auto memory = sharedloggertest::captureSharedLogging();
  memory->clear();
  auto mac = ScanPreferencesStorage::LoadPreferences(ScanType::mac);
  int signals = 0;
  auto subscription = mac->update()->addObserver({}, [&](auto&, auto&) { ++signals; });

  // Byte 0xE9 opens a three-byte sequence in UTF-8, but a newline follows where a continuation
  // byte is required, so this path is invalid. It stands between two good ones to show that the
  // refusal does not cut the list short.
  EXPECT_NO_THROW(mac->setExclusions({"/a", "/caf\xe9\n", "/b"}));
  EXPECT_EQ(mac->exclusions(), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(persisted()->stringArray("MacScanScanExclusions"), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(signals, 1);
  auto messages = memory->messages();
  // A fatal check, since `messages[0]` below would read out of range if nothing was logged.
  ASSERT_EQ(messages.size(), 1u);
  // Both the invalid byte and the newline appear as `\x` escapes, so a path cannot break the log
  // line in two.
  EXPECT_NE(messages[0].find("/caf\\xe9\\x0a"), std::string::npos) << messages[0];

  // Only refused paths: nothing can be stored, so the list is emptied rather than kept stale.
  memory->clear();
  // Byte 0xFF occurs in no valid UTF-8 text. The list held `/a` and `/b` before this call and must
  // end up empty.
  EXPECT_NO_THROW(mac->setExclusions({"\xff"}));
  EXPECT_TRUE(mac->exclusions().empty());
  EXPECT_EQ(memory->messages().size(), 1u);
  // The observer refers to the local `signals`, so it is detached before the test returns.
  subscription->dispose();
}

// One signal per write, of any kind's preference, also when the value does not change; every object
// alive shares it, and objects of the same kind see each other's writes at once.
TEST_F(ScanPreferencesSettingsTest, EveryWriteFiresTheSharedSignalOnce) {
  auto first = ScanPreferencesStorage::LoadPreferences(ScanType::deep);
  auto second = ScanPreferencesStorage::LoadPreferences(ScanType::deep);
  auto smart = ScanPreferencesStorage::LoadSmartScanPreferences();
  // Both objects hand out the same observable although their kinds and classes differ, which is
  // why one subscription made through `first` also counts the writes of `smart`.
  EXPECT_EQ(first->update(), smart->update());
  int signals = 0;
  auto subscription = first->update()->addObserver(
      {}, [&](const foundation::Unit&, const foundation::Unit&) { ++signals; });

  second->setReportTools(true);
  EXPECT_TRUE(first->reportTools());
  EXPECT_EQ(signals, 1);
  second->setReportTools(true);  // unchanged, still announced
  EXPECT_EQ(signals, 2);
  smart->setSkipSuccessScreens(true);
  // The list is already empty, so this write changes nothing either, yet it counts: two signals so
  // far, one from `smart` and one from here make four.
  second->setExclusions({});
  EXPECT_EQ(signals, 4);
  subscription->dispose();
}

// The shared observable lives only as long as some preferences object does. The test therefore
// needs every such object from earlier tests to be gone; one kept alive elsewhere in the process
// would make the expiry check fail.
TEST_F(ScanPreferencesSettingsTest, ANewWatcherComesOnceTheLastPreferencesObjectIsGone) {
  auto preferences = ScanPreferencesStorage::LoadPreferences(ScanType::mac);
  // A weak pointer, because a shared one would itself keep the observable alive and hide what is
  // being tested.
  std::weak_ptr<toolkit::RxObservable<foundation::Unit>> old = preferences->update();
  int oldSignals = 0;
  auto subscription = preferences->update()->addObserver({}, [&](auto&, auto&) { ++oldSignals; });
  preferences.reset();
  // `subscription` is still in scope at this point, so an observer alone does not keep the
  // observable alive either.
  EXPECT_TRUE(old.expired());

  auto next = ScanPreferencesStorage::LoadRemovablesScanPreferences();
  next->setNotifyOnDeviceMount(true);
  // The write went to a new observable, so the observer of the old one hears nothing; code that
  // outlives all preferences objects has to subscribe again.
  EXPECT_EQ(oldSignals, 0);
}

}  // namespace
