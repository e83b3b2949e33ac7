#pragma once

// The parameter object of a scan that the host asks the back end to run.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Mosaicore/ScanPreferencesSettings.h"
#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/Values.h"
#include "Platform/KOAPI/KOAPIScanParams.h"

namespace mosaicore {

// What to scan and how: the back end's scan kind, the paths to scan and to leave out, and the scan's
// switches. An absent member is passed to the back end as absent; the object fills nothing in by itself
// but through its constructor and `apply`. Filled by one thread, then handed to the back end, which
// reads it on a thread of its choosing.
class ScanParams : public koapi::KOAPIVirusScanParamsProtocol {
 public:
  // Every member absent but `scanType`; for the kind with raw value 2, `scannedPaths` is the user's home
  // folder followed by the file manager's application-support folders of the system domain, in its order.
  explicit ScanParams(koapi::KOAPIVirusScanTypes scanType);

  // Copies the stored preferences into the switches, as they are now: removable and network volumes,
  // time-machine backups, potentially unwanted programs, tools, archives and whole files; `excludedPaths`
  // becomes the exclusions, or absent when there are none. The scan kind, the scanned paths and the
  // other members are left as they are.
  void apply(const ScanPreferences& preferences);

  koapi::KOAPIVirusScanTypes scanType() const override { return scanType_; }
  void setScanType(koapi::KOAPIVirusScanTypes value) { scanType_ = value; }
  std::optional<std::vector<std::string>> scannedPaths() const override { return scannedPaths_; }
  void setScannedPaths(std::optional<std::vector<std::string>> value) { scannedPaths_ = std::move(value); }
  std::optional<std::vector<std::string>> excludedPaths() const override { return excludedPaths_; }
  void setExcludedPaths(std::optional<std::vector<std::string>> value) { excludedPaths_ = std::move(value); }
  std::optional<foundation::Number> scanRemovableVolumes() const override { return scanRemovableVolumes_; }
  void setScanRemovableVolumes(std::optional<foundation::Number> value) { scanRemovableVolumes_ = value; }
  std::optional<foundation::Number> scanNetworkVolumes() const override { return scanNetworkVolumes_; }
  void setScanNetworkVolumes(std::optional<foundation::Number> value) { scanNetworkVolumes_ = value; }
  std::optional<foundation::Number> scanTimeMachine() const override { return scanTimeMachine_; }
  void setScanTimeMachine(std::optional<foundation::Number> value) { scanTimeMachine_ = value; }
  std::optional<foundation::Number> scanPups() const override { return scanPups_; }
  void setScanPups(std::optional<foundation::Number> value) { scanPups_ = value; }
  std::optional<foundation::Number> scanTools() const override { return scanTools_; }
  void setScanTools(std::optional<foundation::Number> value) { scanTools_ = value; }
  std::optional<foundation::Number> scanArchives() const override { return scanArchives_; }
  void setScanArchives(std::optional<foundation::Number> value) { scanArchives_ = value; }
  std::optional<foundation::Number> scanWholeFiles() const override { return scanWholeFiles_; }
  void setScanWholeFiles(std::optional<foundation::Number> value) { scanWholeFiles_ = value; }
  std::optional<foundation::Number> scanDatalessFiles() const override { return scanDatalessFiles_; }
  void setScanDatalessFiles(std::optional<foundation::Number> value) { scanDatalessFiles_ = value; }
  std::optional<foundation::Number> heuristicsLevel() const override { return heuristicsLevel_; }
  void setHeuristicsLevel(std::optional<foundation::Number> value) { heuristicsLevel_ = value; }
  std::optional<foundation::Date> scanFilesAge() const override { return scanFilesAge_; }
  void setScanFilesAge(std::optional<foundation::Date> value) { scanFilesAge_ = value; }
  std::optional<foundation::Number> autoChest() const override { return autoChest_; }
  void setAutoChest(std::optional<foundation::Number> value) { autoChest_ = value; }

 private:
  koapi::KOAPIVirusScanTypes scanType_;
  std::optional<std::vector<std::string>> scannedPaths_;
  std::optional<std::vector<std::string>> excludedPaths_;
  std::optional<foundation::Number> scanRemovableVolumes_;
  std::optional<foundation::Number> scanNetworkVolumes_;
  std::optional<foundation::Number> scanTimeMachine_;
  std::optional<foundation::Number> scanPups_;
  std::optional<foundation::Number> scanTools_;
  std::optional<foundation::Number> scanArchives_;
  std::optional<foundation::Number> scanWholeFiles_;
  std::optional<foundation::Number> scanDatalessFiles_;
  std::optional<foundation::Number> heuristicsLevel_;
  std::optional<foundation::Date> scanFilesAge_;
  std::optional<foundation::Number> autoChest_;
};

}  // namespace mosaicore
