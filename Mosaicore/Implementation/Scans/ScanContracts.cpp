#include "Mosaicore/Implementation/Scans/ScanContracts.h"

#include <algorithm>
#include <functional>

#include "Platform/Foundation/LocalizedStrings.h"

namespace mosaicore {

std::string name(ScanType type) {
  struct Text {
    const char* key;
    const char* english;
  };
  auto text = [type]() -> Text {
    switch (type) {
      case ScanType::mac:
        return {"scans_results_scanType_mac", "Mac Scan"};
      case ScanType::deep:
        return {"scans_results_scanType_deep", "Deep Scan"};
      case ScanType::folder:
        return {"scans_results_scanType_folder", "Targeted Scan"};
      case ScanType::removables:
      case ScanType::usb:
        return {"scans_results_scanType_removables", "External Storage Scan"};
      case ScanType::custom:
        return {"scans_results_scanType_custom", "Custom Scans"};
      case ScanType::smart:
        return {"scans_results_scanType_smart", "Smart Scan"};
      case ScanType::quick:
        return {"scans_results_scanType_quick", "Quick Scan"};
    }
    return {"scans_results_scanType_mac", "Mac Scan"};
  }();
  return foundation::FrameworkBundle::localizedString(text.key, text.english);
}

std::uint64_t ScanResultProtocol::scannedFilesCount() const {
  auto figures = statistics();
  return figures ? figures->files() : 0;
}

bool ScanModelProtocol::isNew() const { return state()->get() == ScanModelProtocolStates::new_; }
bool ScanModelProtocol::isStarted() const { return state()->get() != ScanModelProtocolStates::new_; }
bool ScanModelProtocol::isFinished() const { return state()->get() == ScanModelProtocolStates::finished; }

std::optional<foundation::Date> ScanDates::latest(const std::vector<ScanType>& from) const {
  std::vector<foundation::Date> dates;
  for (ScanType type : from) {
    if (auto date = (*this)[type]) dates.push_back(*date);
  }
  if (dates.empty()) return std::nullopt;
  std::sort(dates.begin(), dates.end(), std::greater<>());
  return dates.front();
}

}  // namespace mosaicore
