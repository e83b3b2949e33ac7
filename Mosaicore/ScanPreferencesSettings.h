#pragma once

// The kinds of scan and the user's preferences of each, kept in the standard user defaults.
//
// Every preference of a scan kind is one key: the kind's prefix immediately followed by the setting's
// name ("MacScan" + "ReportPup" is "MacScanReportPup"). Defaults are registered with the store's
// registration domain whenever a preferences object is made, never written; a Boolean equal to its
// default and an empty list are removed from the store rather than stored. Every write fires the one
// process-wide change signal (`ScanPreferences::update()`), so that any screen or model can refresh.
//
// Preferences objects cache nothing: several of them for the same kind agree at all times. They may be
// used from any thread (the store is guarded, the signal is thread-safe); the signal's handlers run on
// the writing thread unless they named a queue.
//
//   auto deep = mosaicore::ScanPreferencesStorage::LoadPreferences(mosaicore::ScanType::deep);
//   auto subscription = deep->update()->addObserver({}, [](auto&, auto&) { /* reload */ });
//   deep->setReportPups(false);   // stores false under "FullSystemScanReportPup" and fires the signal

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// The kinds of scan the user can start. Compared and hashed by case.
enum class ScanType { mac, deep, folder, removables, custom, smart, quick, usb };

// The key prefix of the preferences of `type`; none for `custom` and `usb`, which keep no preferences.
std::optional<std::string> defaultsKeyPrefix(ScanType type);

// The change signal of the scan preferences. One watcher is shared by every preferences object alive;
// once the last of them is gone the next one gets a new watcher, and handlers of the old one hear
// nothing more. Any thread.
class ScanSettingsChangeWatcher : public foundation::Object {
 public:
  // The watcher alive in the process-wide slot, else a new one put there.
  static std::shared_ptr<ScanSettingsChangeWatcher> shared();

  ScanSettingsChangeWatcher();

  // Assigned (and so notified) on every write of any scan preference; it carries no data.
  const std::shared_ptr<toolkit::RxObservable<foundation::Unit>> update;
};

// The defaults of the preferences of one scan kind. Read-only; any thread.
class ScanDefaults : public virtual foundation::Object {
 public:
  virtual bool reportPups() const = 0;
  virtual bool reportTools() const = 0;
  virtual bool scanWholeFiles() const = 0;
  virtual bool scanTimeMachine() const = 0;
  virtual bool scanArchives() const = 0;
  virtual std::vector<std::string> exclusions() const = 0;
  virtual bool scanRemovables() const = 0;
  virtual bool scanNetwork() const = 0;
};

// The stored preferences of one scan kind: every read asks the store, every write goes to it at once.
class ScanPreferences : public virtual foundation::Object {
 public:
  virtual bool reportPups() const = 0;
  virtual void setReportPups(bool value) = 0;
  virtual bool reportTools() const = 0;
  virtual void setReportTools(bool value) = 0;
  virtual bool scanWholeFiles() const = 0;
  virtual void setScanWholeFiles(bool value) = 0;
  virtual bool scanTimeMachine() const = 0;
  virtual void setScanTimeMachine(bool value) = 0;
  virtual bool scanArchives() const = 0;
  virtual void setScanArchives(bool value) = 0;
  // Paths left out of the scan. The store holds UTF-8 text only: a path that is not UTF-8 is not stored
  // (a warning names it, escaped) and the others are.
  virtual std::vector<std::string> exclusions() const = 0;
  virtual void setExclusions(std::vector<std::string> value) = 0;
  virtual bool scanRemovables() const = 0;
  virtual void setScanRemovables(bool value) = 0;
  virtual bool scanNetwork() const = 0;
  virtual void setScanNetwork(bool value) = 0;
  // The change signal of every scan preference.
  virtual std::shared_ptr<toolkit::RxObservable<foundation::Unit>> update() const = 0;
};

// The step switches of the smart scan.
class SmartScanPreferences : public virtual foundation::Object {
 public:
  virtual bool enableUpdateStep() const = 0;
  virtual void setEnableUpdateStep(bool value) = 0;
  virtual bool enableScanningStep() const = 0;
  virtual void setEnableScanningStep(bool value) = 0;
  virtual bool enableAdvancedStep() const = 0;
  virtual void setEnableAdvancedStep(bool value) = 0;
  virtual bool enablePrivacyScan() const = 0;
  virtual void setEnablePrivacyScan(bool value) = 0;
  virtual bool enableTrackingScan() const = 0;
  virtual void setEnableTrackingScan(bool value) = 0;
  virtual bool enablePerformanceScan() const = 0;
  virtual void setEnablePerformanceScan(bool value) = 0;
  virtual bool skipSuccessScreens() const = 0;
  virtual void setSkipSuccessScreens(bool value) = 0;
  virtual std::shared_ptr<toolkit::RxObservable<foundation::Unit>> update() const = 0;
};

// The extra switch of the removable-volume scan.
class RemovablesScanPreferences : public virtual foundation::Object {
 public:
  virtual bool notifyOnDeviceMount() const = 0;
  virtual void setNotifyOnDeviceMount(bool value) = 0;
  virtual std::shared_ptr<toolkit::RxObservable<foundation::Unit>> update() const = 0;
};

// Hands out preferences objects, a new one on every call. Any thread.
struct ScanPreferencesStorage {
  ScanPreferencesStorage() = delete;

  // The defaults of `forScan`, for every kind (`custom` and `usb` have those of `mac`); the store is not
  // touched.
  static std::shared_ptr<ScanDefaults> LoadDefaults(ScanType forScan);
  // The stored preferences of `forScan`; null for `custom` and `usb`, which are not stored in defaults,
  // and then the store is not touched.
  static std::shared_ptr<ScanPreferences> LoadPreferences(ScanType forScan);
  static std::shared_ptr<SmartScanPreferences> LoadSmartScanPreferences();
  static std::shared_ptr<RemovablesScanPreferences> LoadRemovablesScanPreferences();
};

}  // namespace mosaicore
