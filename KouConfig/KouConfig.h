#pragma once

// The layered configuration reader: up to three JSON files describing the same settings at three levels
// of precedence (local configuration, remote configuration, defaults), looked up by section and dotted
// key.

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "KouConfig/KouConfigOptions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/InputStream.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"

namespace kouconfig {

// The names of one section in each layer: one setting may live under different sections in different
// files. A value type.
struct KouConfigSection {
  KouConfigSection(std::optional<std::string> config, std::optional<std::string> drover, std::string defaults)
      : configSectionName(std::move(config)),
        droverSectionName(std::move(drover)),
        defaultsSectionName(std::move(defaults)) {}

  // The section's name in the local configuration file; none skips that layer.
  std::optional<std::string> configSectionName;
  // The section's name in the remote-configuration file; none skips that layer.
  std::optional<std::string> droverSectionName;
  // The section's name in the defaults file.
  std::string defaultsSectionName;

  friend bool operator==(const KouConfigSection&, const KouConfigSection&) = default;
};

// One loaded layer: the JSON object of its file (objects as `AnyDictionary`, arrays as
// `std::vector<std::any>`, numbers and Booleans as `foundation::Number`, texts as `std::string`, null as
// `foundation::Null`). A value type.
struct KouConfigData {
  foundation::AnyDictionary data;

  // Reads one JSON document from `stream` (opening and closing it). A stream that cannot be opened or
  // read, a document that does not parse and a top-level value that is not an object all give an empty
  // layer: a broken file never hides the layers below it.
  static KouConfigData fromStream(foundation::InputStream& stream);
};

// Errors callers of the reader may report about settings they read. A value compared and hashed by case.
class KouConfigErrors : public foundation::ErrorBase<KouConfigErrors> {
 public:
  enum class Code { invalidData, keyNotFound };

  static KouConfigErrors invalidData() { return KouConfigErrors(Code::invalidData); }
  static KouConfigErrors keyNotFound() { return KouConfigErrors(Code::keyNotFound); }

  Code code() const { return code_; }
  std::string description() const override;

  friend bool operator==(const KouConfigErrors& a, const KouConfigErrors& b) { return a.code_ == b.code_; }

 private:
  explicit KouConfigErrors(Code code) : code_(code) {}
  Code code_;
};

// Reads its files once, when it is made, and answers lookups from memory: later changes of the files are
// not seen. Made on one thread, then only read, from any thread.
class KouConfig : public foundation::Object {
 public:
  // Loads the three layers: no path leaves a layer out; a file that is missing, unreadable or not a JSON
  // object, and a path with a NUL byte, give an empty layer. The defaults file is unscrambled while it is read when `options`
  // contains `xoredDefaults`.
  KouConfig(const std::optional<std::string>& configPath, const std::optional<std::string>& droverPath,
            const std::string& defaultsPath, KouConfigOptions options);
  ~KouConfig() override = default;

  // The value of `key` (a dotted path below the section) in the first layer that has it, in the order
  // local configuration, remote configuration, defaults; none when no layer has it. The local and remote
  // layers are skipped when the section has no name for them. The path "<section>.<key>" is split at
  // every "." with empty pieces dropped; a piece indexes an object by name and an array by a decimal
  // index (an index that is not a number, negative or out of bounds finds nothing). A path without
  // pieces answers the layer's whole object.
  virtual std::optional<std::any> load(const KouConfigSection& section, const std::string& key) const;

  const std::optional<KouConfigData>& configData() const { return configData_; }
  const std::optional<KouConfigData>& droverData() const { return droverData_; }
  const KouConfigData& defaultsData() const { return defaultsData_; }

 private:
  std::optional<KouConfigData> configData_;
  std::optional<KouConfigData> droverData_;
  KouConfigData defaultsData_;
};

// The value at `path` (pieces separated by ".", empty pieces dropped) inside `dictionary`, walked as
// `KouConfig::load` walks a layer.
std::optional<std::any> valueAtKeyPath(const foundation::AnyDictionary& dictionary, const std::string& path);

}  // namespace kouconfig

template <>
struct std::hash<kouconfig::KouConfigErrors> {
  std::size_t operator()(const kouconfig::KouConfigErrors& error) const {
    return std::hash<int>{}(static_cast<int>(error.code()));
  }
};
