#pragma once

#include <optional>
#include <span>
#include <string>

#include "Platform/KOAPI/KOAPIObjectRuntime.h"
#include "Platform/KOAPI/KOAPIVirusScanManagerProtocol.h"

namespace mosaicore {

// Where a restore puts objects back, as the back end reads it (also through the object runtime by member
// name). Filled on one thread before it is handed over; read on any thread afterwards.
class DetectionRestoreOptions final : public koapi::KOAPIVirusDetectionRestoreOptionsProtocol,
                                      public koapi::RuntimeVisible<DetectionRestoreOptions> {
 public:
  static std::span<const koapi::RuntimeProperty<DetectionRestoreOptions>> runtimeProperties();

  std::optional<std::string> restoreFolderPath() const override { return restoreFolderPath_; }
  void setRestoreFolderPath(std::optional<std::string> path) { restoreFolderPath_ = std::move(path); }
  std::optional<std::string> restoreFilePath() const override { return restoreFilePath_; }
  void setRestoreFilePath(std::optional<std::string> path) { restoreFilePath_ = std::move(path); }
  bool forceRestore() const override { return forceRestore_; }
  void setForceRestore(bool force) { forceRestore_ = force; }

 private:
  std::optional<std::string> restoreFolderPath_;
  std::optional<std::string> restoreFilePath_;
  bool forceRestore_ = false;
};

}  // namespace mosaicore
