#pragma once

// The signed-in account and the account service through which the application signs in and out.

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ModuleKit/Services/AccountProviding.h"
#include "ModuleKit/Services/ServiceNames.h"
#include "ModuleKit/SharedServices.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/EventsAndObservers.h"
#include "ToolKit/Promise.h"

namespace mosaicore {

// Whether the signed-in account is usable, waits for the user to verify it, or must be signed in again.
enum class AccountStates { ok, verificationRequired, loginRequired };

// The data of the signed-in account. The host implements it, with further members of its own; the
// framework reads the e-mail address and the names, and derives the names shown. Threads as the adopter
// says; the derived names may be asked on any thread the adopter allows.
class AccountInfo : public virtual foundation::Object {
 public:
  virtual std::string email() const = 0;
  virtual std::optional<std::string> firstName() const = 0;
  virtual std::optional<std::string> lastName() const = 0;

  // Both names joined by the localised template "account_full_name" ("%1$@ %2$@": first, then last
  // name; a translation that does not take exactly the two names falls back to that), else the name
  // that is present, else none.
  std::optional<std::string> fullName() const;
  // `fullName` as it stands when it holds more than white space; otherwise the first non-empty piece of
  // the e-mail address between "@" signs (the part before the "@" of an ordinary address), or empty.
  std::string accountName() const;
};

// The account service. The host implements it, with further members the application's modules use, and
// registers it under `ServiceName::AccountProviding`. Every promise fails with the service's `NSError`;
// the framework ignores what they succeed with. Main thread unless the implementation says otherwise.
class AccountProviding : public virtual modulekit::AccountProviding {
 public:
  using Promise = toolkit::Promise<foundation::Unit, foundation::NSError>;

  // The signed-in account; null while signed out.
  virtual std::shared_ptr<toolkit::RxObservable<std::shared_ptr<AccountInfo>>> accountInfo() const = 0;

  virtual std::shared_ptr<Promise> login(const std::string& withOneTimeTicket) = 0;
  virtual std::shared_ptr<Promise> login(const std::string& toAccount, const std::map<std::string, std::string>& tokens,
                                         const std::optional<std::string>& firstName,
                                         const std::optional<std::string>& lastName, bool verified) = 0;
  // Completes an OpenID login with the context it started with and the data URL it returned.
  virtual std::shared_ptr<Promise> login(const std::any& withOpenIDContext, const foundation::URL& loginData) = 0;
  virtual std::shared_ptr<Promise> login(const std::string& withEmail, const std::string& password) = 0;
  virtual std::shared_ptr<Promise> logout() = 0;
};

// The service under `ServiceName::AccountProviding` when it adopts `AccountProviding`, else null (also
// for a null registry). Does what the registry's `service(name)` does about threads.
inline std::shared_ptr<AccountProviding> account(modulekit::SharedServicesProtocol& services) {
  return services.serviceAs<AccountProviding>(modulekit::ServiceName::AccountProviding);
}
inline std::shared_ptr<AccountProviding> account(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) {
  return services ? account(*services) : nullptr;
}

}  // namespace mosaicore
