#pragma once

// The user-storage service and the keys of the account-bound flags it keeps.

#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "ModuleKit/SharedServices.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace modulekit {

// The key of one account-bound flag of the user-storage service; written as a string literal where a key
// is expected, compared and hashed by its text. Plain value.
struct UserStorageKeys : foundation::StringIdentifier<UserStorageKeys> {
  UserStorageKeys(const char* rawValue) : StringIdentifier{rawValue} {}  // NOLINT: literals are keys
  explicit UserStorageKeys(std::string rawValue) : StringIdentifier{std::move(rawValue)} {}

  static const UserStorageKeys guestAccount;
  static const UserStorageKeys webShieldAutoBlock;
  static const UserStorageKeys mailShieldAutoBlock;
  static const UserStorageKeys openUIAfterLogin;
  static const UserStorageKeys openUIAfterUpdate;
  static const UserStorageKeys showUpdateNotifications;
};

inline const UserStorageKeys UserStorageKeys::guestAccount{"guestAccount"};
inline const UserStorageKeys UserStorageKeys::webShieldAutoBlock{"WebShieldAutoBlock"};
inline const UserStorageKeys UserStorageKeys::mailShieldAutoBlock{"MailShieldAutoBlock"};
inline const UserStorageKeys UserStorageKeys::openUIAfterLogin{"openUIAfterLogin"};
inline const UserStorageKeys UserStorageKeys::openUIAfterUpdate{"openUIAfterUpdate"};
inline const UserStorageKeys UserStorageKeys::showUpdateNotifications{"showUpdateNotifications"};

// The keychains in which the user-storage service keeps secrets.
enum class UserStorageKeychains { login };

// Domain of the errors the user storage throws itself.
inline constexpr const char* kUserStorageErrorDomain = "ModuleKit.UserStorage";
namespace UserStorageErrorCode {
inline constexpr std::int64_t valueNotFound = 1;  // nothing is stored under the key
inline constexpr std::int64_t storageFailed = 2;  // the value could not be kept
}  // namespace UserStorageErrorCode

// The service that keeps flags and values bound to the signed-in account (guest mode, automatic blocking,
// when to open the user interface). The host implements it and registers it under
// `ServiceName::UserStorageProviding`. Main thread.
//
// Values of any type are kept as JSON: `set` encodes with the type's `to_json`, `get` decodes strictly
// (`foundation::json::get`). An implementation keeps the encoded values.
class UserStorageProviding : public virtual BackgroundServiceProtocol {
 public:
  // Keeps `value` under the key; throws (a framework error) when it cannot be kept.
  virtual void setJSON(const nlohmann::json& value, const UserStorageKeys& forKey) = 0;
  // The value kept under the key; throws `NSError` (`kUserStorageErrorDomain`,
  // `UserStorageErrorCode::valueNotFound`) when there is none.
  virtual nlohmann::json getJSON(const UserStorageKeys& forKey) const = 0;

  // Stores `value` under the key; throws when it cannot be encoded or stored.
  template <class T>
  void set(const T& value, const UserStorageKeys& forKey) {
    setJSON(nlohmann::json(value), forKey);
  }
  // The value of type `T` stored under the key; throws when nothing is stored or the stored value does
  // not decode as a `T` (`foundation::JSONError`).
  template <class T>
  T get(const UserStorageKeys& forKey) const {
    return foundation::json::get<T>(getJSON(forKey));
  }
};

}  // namespace modulekit
