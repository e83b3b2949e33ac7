#pragma once

// What the back end reads of a virus scan it is asked to run, and what it reports of a finished one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"

namespace koapi {

// The back end's kinds of scan, by their integer raw values. The framework gives meaning to one value
// only: 2, a scan whose paths are preset to the user's home folder and the system's application-support
// folders. Other values are passed through as the host names them.
enum class KOAPIVirusScanTypes : std::int32_t {};

// The parameters of a scan as the back end reads them: every member is read by its name, and an absent
// one is left to the back end's own setting. Implemented by the framework's parameter objects; read on
// any thread the back end chooses, after the caller has finished filling the object.
class KOAPIVirusScanParamsProtocol : public virtual foundation::Object {
 public:
  virtual KOAPIVirusScanTypes scanType() const = 0;
  virtual std::optional<std::vector<std::string>> scannedPaths() const = 0;
  virtual std::optional<std::vector<std::string>> excludedPaths() const = 0;
  // Switches, each a number holding a Boolean.
  virtual std::optional<foundation::Number> scanRemovableVolumes() const = 0;
  virtual std::optional<foundation::Number> scanNetworkVolumes() const = 0;
  virtual std::optional<foundation::Number> scanTimeMachine() const = 0;
  virtual std::optional<foundation::Number> scanPups() const = 0;
  virtual std::optional<foundation::Number> scanTools() const = 0;
  virtual std::optional<foundation::Number> scanArchives() const = 0;
  virtual std::optional<foundation::Number> scanWholeFiles() const = 0;
  virtual std::optional<foundation::Number> scanDatalessFiles() const = 0;
  virtual std::optional<foundation::Number> heuristicsLevel() const = 0;
  // Only files changed since this date are scanned.
  virtual std::optional<foundation::Date> scanFilesAge() const = 0;
  // Detections are moved to the quarantine without asking.
  virtual std::optional<foundation::Number> autoChest() const = 0;
};

// The figures of one scan as the back end reports them. Read-only; any thread.
class KOAPIVirusScanStatisticsProtocol : public virtual foundation::Object {
 public:
  // The number of files scanned.
  virtual std::uint64_t files() const = 0;
};

}  // namespace koapi
