#include "Mosaicore/ScanPreferencesSettings.h"

#include <any>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"

#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/TextFile.h"
#include "Platform/Foundation/UserDefaults.h"

namespace mosaicore {

std::optional<std::string> defaultsKeyPrefix(ScanType type) {
  switch (type) {
    case ScanType::mac:
      return "MacScan";
    case ScanType::deep:
      return "FullSystemScan";
    case ScanType::folder:
      return "CustomScan";
    case ScanType::removables:
      return "RemovableScan";
    case ScanType::smart:
      return "SmartScan";
    case ScanType::quick:
      return "QuickScan";
    case ScanType::custom:
    case ScanType::usb:
      return std::nullopt;
  }
  return std::nullopt;
}

ScanSettingsChangeWatcher::ScanSettingsChangeWatcher()
    : update(toolkit::Observable<foundation::Unit>::create(foundation::Unit{}, true)) {}

std::shared_ptr<ScanSettingsChangeWatcher> ScanSettingsChangeWatcher::shared() {
  static std::mutex mutex;
  static std::weak_ptr<ScanSettingsChangeWatcher> slot;
  std::lock_guard lock(mutex);
  if (auto current = slot.lock()) return current;
  auto created = std::make_shared<ScanSettingsChangeWatcher>();
  slot = created;
  return created;
}

namespace {

// The defaults of the eight preferences of one kind.
struct DefaultValues {
  bool reportPups = true;
  bool reportTools = false;
  bool scanWholeFiles = false;
  bool scanTimeMachine = false;
  bool scanArchives = true;
  bool scanRemovables = false;
  bool scanNetwork = false;
};

DefaultValues defaultValues(ScanType type) {
  DefaultValues values;
  values.scanWholeFiles = type == ScanType::folder;
  values.scanArchives = type != ScanType::smart && type != ScanType::quick;
  return values;
}

const std::shared_ptr<ExceptionSafeLogger>& logger() {
  static const auto shared = SharedLogger::createLogger(SharedLogger::Identifiers::Preferences);
  return shared;
}

// `path` for a log line: printable ASCII and well-formed UTF-8 as they are, a backslash doubled, every
// other byte as "\xNN".
std::string escapedPath(std::string_view path) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  std::size_t i = 0;
  auto escape = [&text](unsigned char byte) {
    text += "\\x";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  };
  while (i < path.size()) {
    auto byte = static_cast<unsigned char>(path[i]);
    if (byte == '\\') {
      text += "\\\\";
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      escape(byte);
      ++i;
    } else if (byte < 0x80) {
      text += static_cast<char>(byte);
      ++i;
    } else {
      std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (length > 1 && i + length <= path.size() && foundation::isValidUTF8(path.substr(i, length))) {
        text.append(path.substr(i, length));
        i += length;
      } else {
        escape(byte);
        ++i;
      }
    }
  }
  return text;
}

void announceChange() { toolkit::assign(ScanSettingsChangeWatcher::shared()->update, foundation::Unit{}); }

// One preference backed by the standard user defaults; the key is formed once, as it never changes.
template <class T>
class ScanPreferencesSettingBase {
 public:
  ScanPreferencesSettingBase(ScanType scanType, std::string setting, T defaultValue)
      : scanType(scanType),
        setting(std::move(setting)),
        defaultValue(std::move(defaultValue)),
        storage(foundation::UserDefaults::standard()),
        key_(keyFor(scanType, this->setting)) {}

  const ScanType scanType;
  const std::string setting;
  const T defaultValue;
  const std::shared_ptr<foundation::UserDefaults> storage;

  const std::string& key() const { return key_; }

  void registerDefault() const {
    if constexpr (std::is_same_v<T, bool>) {
      storage->register_({{key_, foundation::Number(defaultValue)}});
    } else {
      storage->register_({{key_, defaultValue}});
    }
  }

 private:
  static std::string keyFor(ScanType type, const std::string& setting) {
    auto prefix = defaultsKeyPrefix(type);
    // Only the kinds with a prefix get settings (LoadPreferences refuses the others).
    if (!prefix) foundation::fatalError("Not stored in defaults");
    return *prefix + setting;
  }

  const std::string key_;
};

class ScanPreferencesBoolSetting : public ScanPreferencesSettingBase<bool> {
 public:
  ScanPreferencesBoolSetting(ScanType scanType, std::string setting, bool defaultValue)
      : ScanPreferencesSettingBase(scanType, std::move(setting), defaultValue) {
    registerDefault();
  }

  bool value() const { return storage->optionalBool(key()).value_or(defaultValue); }

  void setValue(bool value) const {
    if (value == defaultValue) {
      storage->removeObject(key());
    } else {
      storage->set(foundation::Number(value), key());
    }
    announceChange();
  }
};

class ScanPreferencesStringArraySetting : public ScanPreferencesSettingBase<std::vector<std::string>> {
 public:
  ScanPreferencesStringArraySetting(ScanType scanType, std::string setting)
      : ScanPreferencesSettingBase(scanType, std::move(setting), {}) {
    registerDefault();
  }

  // Texts as they are; the older form, one dictionary of texts per item, gives the "path" of each (an
  // item without one is skipped); anything else reads as the empty list.
  std::vector<std::string> value() const {
    auto stored = storage->array(key());
    if (!stored) return {};
    std::vector<std::string> texts;
    texts.reserve(stored->size());
    bool allTexts = true;
    for (const std::any& element : *stored) {
      const auto* text = std::any_cast<std::string>(&element);
      if (!text) {
        allTexts = false;
        break;
      }
      texts.push_back(*text);
    }
    if (allTexts) return texts;

    std::vector<std::string> paths;
    for (const std::any& element : *stored) {
      const auto* item = std::any_cast<foundation::AnyDictionary>(&element);
      if (!item) return {};
      const std::string* path = nullptr;
      for (const auto& [name, member] : *item) {
        const auto* text = std::any_cast<std::string>(&member);
        if (!text) return {};
        if (name == "path") path = text;
      }
      if (path) paths.push_back(*path);
    }
    return paths;
  }

  // The store holds UTF-8 only, while a path here is any bytes: a path that is not UTF-8 is left out
  // and named in the log, and the others are stored.
  void setValue(std::vector<std::string> value) const {
    std::erase_if(value, [](const std::string& path) {
      if (foundation::isValidUTF8(path)) return false;
      logger()->warning("Scan exclusion " + escapedPath(path) + " is not UTF-8 and cannot be stored; left out");
      return true;
    });
    if (value.empty()) {
      storage->removeObject(key());
    } else {
      storage->set(std::move(value), key());
    }
    announceChange();
  }
};

class ScanDefaultSettings final : public ScanDefaults {
 public:
  explicit ScanDefaultSettings(ScanType type) : values_(defaultValues(type)) {}

  bool reportPups() const override { return values_.reportPups; }
  bool reportTools() const override { return values_.reportTools; }
  bool scanWholeFiles() const override { return values_.scanWholeFiles; }
  bool scanTimeMachine() const override { return values_.scanTimeMachine; }
  bool scanArchives() const override { return values_.scanArchives; }
  std::vector<std::string> exclusions() const override { return {}; }
  bool scanRemovables() const override { return values_.scanRemovables; }
  bool scanNetwork() const override { return values_.scanNetwork; }

 private:
  DefaultValues values_;
};

class ScanSettings final : public ScanPreferences {
 public:
  explicit ScanSettings(ScanType type)
      : updateWatcher(ScanSettingsChangeWatcher::shared()),
        pupsSetting(type, "ReportPup", defaultValues(type).reportPups),
        toolsSetting(type, "ReportTools", defaultValues(type).reportTools),
        scanWholeFilesSetting(type, "ScanWholeFiles", defaultValues(type).scanWholeFiles),
        scanTimeMachineSetting(type, "ScanTimeMachine", defaultValues(type).scanTimeMachine),
        scanArchivesSetting(type, "ScanArchives", defaultValues(type).scanArchives),
        scanRemovablesSetting(type, "ScanRemovableVolumes", defaultValues(type).scanRemovables),
        scanNetworkSetting(type, "ScanNetworkVolumes", defaultValues(type).scanNetwork),
        exclusionsSetting(type, "ScanExclusions") {}

  bool reportPups() const override { return pupsSetting.value(); }
  void setReportPups(bool value) override { pupsSetting.setValue(value); }
  bool reportTools() const override { return toolsSetting.value(); }
  void setReportTools(bool value) override { toolsSetting.setValue(value); }
  bool scanWholeFiles() const override { return scanWholeFilesSetting.value(); }
  void setScanWholeFiles(bool value) override { scanWholeFilesSetting.setValue(value); }
  bool scanTimeMachine() const override { return scanTimeMachineSetting.value(); }
  void setScanTimeMachine(bool value) override { scanTimeMachineSetting.setValue(value); }
  bool scanArchives() const override { return scanArchivesSetting.value(); }
  void setScanArchives(bool value) override { scanArchivesSetting.setValue(value); }
  std::vector<std::string> exclusions() const override { return exclusionsSetting.value(); }
  void setExclusions(std::vector<std::string> value) override { exclusionsSetting.setValue(std::move(value)); }
  bool scanRemovables() const override { return scanRemovablesSetting.value(); }
  void setScanRemovables(bool value) override { scanRemovablesSetting.setValue(value); }
  bool scanNetwork() const override { return scanNetworkSetting.value(); }
  void setScanNetwork(bool value) override { scanNetworkSetting.setValue(value); }
  std::shared_ptr<toolkit::RxObservable<foundation::Unit>> update() const override { return updateWatcher->update; }

  const std::shared_ptr<ScanSettingsChangeWatcher> updateWatcher;

 private:
  const ScanPreferencesBoolSetting pupsSetting;
  const ScanPreferencesBoolSetting toolsSetting;
  const ScanPreferencesBoolSetting scanWholeFilesSetting;
  const ScanPreferencesBoolSetting scanTimeMachineSetting;
  const ScanPreferencesBoolSetting scanArchivesSetting;
  const ScanPreferencesBoolSetting scanRemovablesSetting;
  const ScanPreferencesBoolSetting scanNetworkSetting;
  const ScanPreferencesStringArraySetting exclusionsSetting;
};

class SmartScanSettings final : public SmartScanPreferences {
 public:
  SmartScanSettings()
      : updateWatcher(ScanSettingsChangeWatcher::shared()),
        enableUpdateStepSetting(ScanType::smart, "EnableUpdateStep", true),
        enableScanningStepSetting(ScanType::smart, "EnableScanningStep", true),
        enableAdvancedStepSetting(ScanType::smart, "EnableSecurityStep", true),
        enablePrivacyScanSetting(ScanType::smart, "EnablePrivacyScan", true),
        enableTrackingScanSetting(ScanType::smart, "EnableTrackingScan", true),
        enablePerformanceScanSetting(ScanType::smart, "EnablePerformanceStep", true),
        skipSuccessScreensSetting(ScanType::smart, "SkipSuccessScreens", false) {}

  bool enableUpdateStep() const override { return enableUpdateStepSetting.value(); }
  void setEnableUpdateStep(bool value) override { enableUpdateStepSetting.setValue(value); }
  bool enableScanningStep() const override { return enableScanningStepSetting.value(); }
  void setEnableScanningStep(bool value) override { enableScanningStepSetting.setValue(value); }
  bool enableAdvancedStep() const override { return enableAdvancedStepSetting.value(); }
  void setEnableAdvancedStep(bool value) override { enableAdvancedStepSetting.setValue(value); }
  bool enablePrivacyScan() const override { return enablePrivacyScanSetting.value(); }
  void setEnablePrivacyScan(bool value) override { enablePrivacyScanSetting.setValue(value); }
  bool enableTrackingScan() const override { return enableTrackingScanSetting.value(); }
  void setEnableTrackingScan(bool value) override { enableTrackingScanSetting.setValue(value); }
  bool enablePerformanceScan() const override { return enablePerformanceScanSetting.value(); }
  void setEnablePerformanceScan(bool value) override { enablePerformanceScanSetting.setValue(value); }
  bool skipSuccessScreens() const override { return skipSuccessScreensSetting.value(); }
  void setSkipSuccessScreens(bool value) override { skipSuccessScreensSetting.setValue(value); }
  std::shared_ptr<toolkit::RxObservable<foundation::Unit>> update() const override { return updateWatcher->update; }

  const std::shared_ptr<ScanSettingsChangeWatcher> updateWatcher;

 private:
  const ScanPreferencesBoolSetting enableUpdateStepSetting;
  const ScanPreferencesBoolSetting enableScanningStepSetting;
  const ScanPreferencesBoolSetting enableAdvancedStepSetting;
  const ScanPreferencesBoolSetting enablePrivacyScanSetting;
  const ScanPreferencesBoolSetting enableTrackingScanSetting;
  const ScanPreferencesBoolSetting enablePerformanceScanSetting;
  const ScanPreferencesBoolSetting skipSuccessScreensSetting;
};

class RemovablesScanSettings final : public RemovablesScanPreferences {
 public:
  RemovablesScanSettings()
      : updateWatcher(ScanSettingsChangeWatcher::shared()),
        notifyOnDeviceMountSetting(ScanType::removables, "NotifyOnDeviceMount", false) {}

  bool notifyOnDeviceMount() const override { return notifyOnDeviceMountSetting.value(); }
  void setNotifyOnDeviceMount(bool value) override { notifyOnDeviceMountSetting.setValue(value); }
  std::shared_ptr<toolkit::RxObservable<foundation::Unit>> update() const override { return updateWatcher->update; }

  const std::shared_ptr<ScanSettingsChangeWatcher> updateWatcher;

 private:
  const ScanPreferencesBoolSetting notifyOnDeviceMountSetting;
};

}  // namespace

std::shared_ptr<ScanDefaults> ScanPreferencesStorage::LoadDefaults(ScanType forScan) {
  return std::make_shared<ScanDefaultSettings>(forScan);
}

std::shared_ptr<ScanPreferences> ScanPreferencesStorage::LoadPreferences(ScanType forScan) {
  if (!defaultsKeyPrefix(forScan)) return nullptr;  // not stored in defaults
  return std::make_shared<ScanSettings>(forScan);
}

std::shared_ptr<SmartScanPreferences> ScanPreferencesStorage::LoadSmartScanPreferences() {
  return std::make_shared<SmartScanSettings>();
}

std::shared_ptr<RemovablesScanPreferences> ScanPreferencesStorage::LoadRemovablesScanPreferences() {
  return std::make_shared<RemovablesScanSettings>();
}

}  // namespace mosaicore
