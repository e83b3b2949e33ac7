#include "Mosaicore/Implementation/Scans/ScanParams.h"

#include <utility>

#include "Platform/Foundation/FileManager.h"

namespace mosaicore {

ScanParams::ScanParams(koapi::KOAPIVirusScanTypes scanType) : scanType_(scanType) {
  if (static_cast<std::int32_t>(scanType) != 2) return;
  const auto& files = foundation::FileManager::defaultManager();
  std::vector<std::string> paths{files->homeDirectoryForCurrentUser().path()};
  for (const auto& url : files->urls(foundation::SearchPathDirectory::applicationSupportDirectory,
                                     foundation::SearchPathDomainMask::systemDomainMask)) {
    paths.push_back(url.path());
  }
  scannedPaths_ = std::move(paths);
}

void ScanParams::apply(const ScanPreferences& preferences) {
  scanRemovableVolumes_ = foundation::Number(preferences.scanRemovables());
  scanNetworkVolumes_ = foundation::Number(preferences.scanNetwork());
  scanTimeMachine_ = foundation::Number(preferences.scanTimeMachine());
  scanPups_ = foundation::Number(preferences.reportPups());
  scanTools_ = foundation::Number(preferences.reportTools());
  scanArchives_ = foundation::Number(preferences.scanArchives());
  scanWholeFiles_ = foundation::Number(preferences.scanWholeFiles());
  auto exclusions = preferences.exclusions();
  if (exclusions.empty()) {
    excludedPaths_.reset();
  } else {
    excludedPaths_ = std::move(exclusions);
  }
}

}  // namespace mosaicore
