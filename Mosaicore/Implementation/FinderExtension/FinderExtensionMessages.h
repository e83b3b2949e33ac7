#pragma once

// The messages the file manager's extension and the application exchange: which actions to offer for
// the selected items, the menu's title and icon, and the errors either side answers with. Every message
// is a JSON document of at most `kFinderExtensionMaximumMessageSize` bytes, written and read strictly: an
// unknown action identifier, a value of the wrong kind or a missing key is an error the other side
// receives, never a guess. The items of a request are a JSON array of paths; an action identifier travels
// as its JSON text ("scan"). Every function here may be called from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/Foundation/Values.h"

namespace mosaicore {

// The largest message either side accepts or sends: 1 MiB.
inline constexpr std::size_t kFinderExtensionMaximumMessageSize = std::size_t{1} << 20U;

// The actions the extension may offer.
enum class FinderExtensionActionIdentifier { scan, findDuplicates, scanPhotos, uninstallApp };

// One action of the menu and whether it can run now.
struct FinderExtensionAction {
  FinderExtensionAction(FinderExtensionActionIdentifier identifier, bool scannerAvailable, bool actionAvailable)
      : identifier(identifier), scannerAvailable(scannerAvailable), actionAvailable(actionAvailable) {}

  FinderExtensionActionIdentifier identifier;
  bool scannerAvailable;
  bool actionAvailable;

  friend bool operator==(const FinderExtensionAction&, const FinderExtensionAction&) = default;
};

// The menu's title and its icon as Base64 text.
struct FinderExtensionAssets {
  explicit FinderExtensionAssets(std::string title, std::optional<std::string> imageBase64Encoded = std::nullopt)
      : title(std::move(title)), imageBase64Encoded(std::move(imageBase64Encoded)) {}

  std::string title;
  std::optional<std::string> imageBase64Encoded;

  friend bool operator==(const FinderExtensionAssets&, const FinderExtensionAssets&) = default;
};

inline constexpr const char* kFinderExtensionErrorDomain = "Mosaicore.FinderExtensionError";

// What went wrong with a message or a request. Compared by code; the detail only explains it.
class FinderExtensionError : public foundation::ErrorBase<FinderExtensionError> {
 public:
  enum class Code {
    encodingFailed = 0,
    decodingFailed = 1,
    serviceNotAvailable = 2,
    assetsNotAvailable = 3,
    invalidInput = 4,
  };

  explicit FinderExtensionError(Code code, std::string detail = {}) : code_(code), detail_(std::move(detail)) {}
  // The error of a raw value, or none for a value that names no code.
  static std::optional<FinderExtensionError> fromRawValue(std::int64_t rawValue);

  Code code() const { return code_; }
  std::int64_t rawValue() const { return static_cast<std::int64_t>(code_); }
  const std::string& detail() const { return detail_; }

  std::string description() const override;
  // Domain `kFinderExtensionErrorDomain`, the raw value as the code, the description under
  // `NSLocalizedDescriptionKey`.
  foundation::NSError nsError() const override;

  friend bool operator==(const FinderExtensionError& a, const FinderExtensionError& b) { return a.code_ == b.code_; }

 private:
  Code code_;
  std::string detail_;
};

// The bytes of a message. Throws `FinderExtensionError` `encodingFailed` for a value JSON cannot hold
// (text that is not UTF-8) and for a message over the size limit.
foundation::Data serializeFinderExtensionMessage(const nlohmann::json& message);
// The JSON document of a message. Throws `FinderExtensionError` `invalidInput` for a message over the
// size limit and `decodingFailed` for bytes that are not one well-formed JSON document.
nlohmann::json parseFinderExtensionMessage(const foundation::Data& data);

}  // namespace mosaicore

template <>
struct foundation::EnumTraits<mosaicore::FinderExtensionActionIdentifier> {
  using E = mosaicore::FinderExtensionActionIdentifier;
  static constexpr std::array cases{std::pair{E::scan, std::string_view("scan")},
                                    std::pair{E::findDuplicates, std::string_view("findDuplicates")},
                                    std::pair{E::scanPhotos, std::string_view("scanPhotos")},
                                    std::pair{E::uninstallApp, std::string_view("uninstallApp")}};
};

// An action reads and writes as {"identifier": "scan", "scannerAvailable": true, "actionAvailable": true},
// every key required; other keys are ignored.
template <>
struct nlohmann::adl_serializer<mosaicore::FinderExtensionAction> {
  static void to_json(nlohmann::json& j, const mosaicore::FinderExtensionAction& action);
  static mosaicore::FinderExtensionAction from_json(const nlohmann::json& j);
};

// Assets read and write as {"title": "...", "imageBase64Encoded": "..."}; no image leaves the key out,
// and a missing or null key reads as no image.
template <>
struct nlohmann::adl_serializer<mosaicore::FinderExtensionAssets> {
  static void to_json(nlohmann::json& j, const mosaicore::FinderExtensionAssets& assets);
  static mosaicore::FinderExtensionAssets from_json(const nlohmann::json& j);
};

// An error reads and writes as its raw value, an integer from 0 to 4.
template <>
struct nlohmann::adl_serializer<mosaicore::FinderExtensionError> {
  static void to_json(nlohmann::json& j, const mosaicore::FinderExtensionError& error);
  static mosaicore::FinderExtensionError from_json(const nlohmann::json& j);
};
