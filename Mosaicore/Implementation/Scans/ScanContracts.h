#pragma once

// The contracts through which the host's scan service and its scan models are reached: scan results,
// running scans, detections and what acts on them, the last-scan dates, the running and finished kinds,
// and the display name of each kind of scan. The host implements the interfaces; the framework reads
// only what is documented as read here.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/Scans/ScanParams.h"
#include "Mosaicore/ScanPreferencesSettings.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Values.h"
#include "Platform/KOAPI/KOAPIScanParams.h"
#include "ToolKit/EventsAndObservers.h"
#include "ToolKit/Promise.h"

namespace mosaicore {

// The display name of `type` from the framework's own string table, or its English text when the table
// has none: "Mac Scan", "Deep Scan", "Targeted Scan", "External Storage Scan" (`removables` and `usb`
// alike), "Custom Scans", "Smart Scan", "Quick Scan". Any thread.
std::string name(ScanType type);

// The phases of a scan model.
enum class ScanModelProtocolStates { new_, scanning, finished };

// The kinds of scan that are running and those that have finished. Plain value.
struct ScanCounts {
  ScanCounts() = default;
  // Each list kept as a set: a kind listed twice is held once.
  ScanCounts(const std::vector<ScanType>& running, const std::vector<ScanType>& finished)
      : running(running.begin(), running.end()), finished(finished.begin(), finished.end()) {}

  std::set<ScanType> running;
  std::set<ScanType> finished;

  friend bool operator==(const ScanCounts&, const ScanCounts&) = default;
};

// One detection of a scan. Read-only; the thread rules are the host's.
class DetectionModelProtocol : public virtual foundation::Object {
 public:
  // The detected item.
  virtual std::string path() const = 0;
  // The name of what was found in it.
  virtual std::string threatName() const = 0;
};

// Acts on detections on the user's behalf. Main thread.
class DetectionProtecting : public virtual foundation::Object {
 public:
  using Outcome = toolkit::Promise<foundation::Unit, foundation::AnyError>;

  // Moves the detected items to the quarantine.
  virtual std::shared_ptr<Outcome> moveToQuarantine(
      std::vector<std::shared_ptr<DetectionModelProtocol>> detections) = 0;
  // Leaves the detected items where they are and stops reporting them.
  virtual std::shared_ptr<Outcome> ignore(std::vector<std::shared_ptr<DetectionModelProtocol>> detections) = 0;
};

// The outcome of one scan. Read-only; the thread rules are the host's.
class ScanResultProtocol : public virtual foundation::Object {
 public:
  virtual ScanType scanType() const = 0;
  virtual std::optional<foundation::Date> startDate() const = 0;
  virtual std::optional<foundation::Date> endDate() const = 0;
  virtual std::vector<std::string> scannedPaths() const = 0;
  virtual std::vector<std::shared_ptr<DetectionModelProtocol>> detections() const = 0;
  // Why the scan stopped early, when it failed.
  virtual std::optional<foundation::AnyError> error() const = 0;
  virtual bool wasCancelled() const = 0;
  // The back end's figures of the scan, when it reported any.
  virtual std::shared_ptr<koapi::KOAPIVirusScanStatisticsProtocol> statistics() const = 0;

  // The number of files scanned: `files` of the statistics, 0 without statistics.
  std::uint64_t scannedFilesCount() const;
};

// A scan that is about to run, running or finished. The thread rules are the host's.
class ScanModelProtocol : public virtual ScanResultProtocol {
 public:
  virtual std::shared_ptr<toolkit::RxObservable<ScanModelProtocolStates>> state() const = 0;
  // From 0 to 1.
  virtual std::shared_ptr<toolkit::RxObservable<double>> progress() const = 0;
  // The item being scanned now.
  virtual std::shared_ptr<toolkit::RxObservable<std::string>> currentPath() const = 0;
  virtual std::shared_ptr<ScanParams> params() const = 0;

  virtual void start() = 0;
  virtual void pause() = 0;
  virtual void cancel() = 0;

  // Each reads the current state.
  bool isNew() const;
  // Scanning or finished.
  bool isStarted() const;
  bool isFinished() const;
};

// The date of the last scan of each kind. The thread rules are the host's.
class ScanDates : public virtual foundation::Object {
 public:
  // The date of the last scan of `type`, or none.
  virtual std::optional<foundation::Date> operator[](ScanType type) const = 0;

  // The latest of the dates of `from` that exist; none when none of them has one (also for no kinds).
  std::optional<foundation::Date> latest(const std::vector<ScanType>& from) const;
};

}  // namespace mosaicore
