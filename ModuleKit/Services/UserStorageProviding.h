#pragma once

// The user-storage service and the keys of the account-bound flags it keeps.

#include <string>
#include <utility>

#include "ModuleKit/SharedServices.h"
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

// The service that keeps flags and values bound to the signed-in account (guest mode, automatic blocking,
// when to open the user interface). The host implements it and registers it under
// `ServiceName::UserStorageProviding`. Main thread.
class UserStorageProviding : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
