#pragma once

// Where an account screen starts every login and logout.

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusProviding.h"
#include "Mosaicore/Implementation/LoginCoordinator/AccountProviding.h"
#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"

namespace mosaicore {

// Hands logins and logouts to the account service, passing the credentials through untouched (never
// checked, trimmed or logged) and its outcome back unchanged. Keeps no state after construction; the
// returned promises continue on the thread that settles the service's promise. Made and used on the
// main thread, as the account service is.
class LoginCoordinator {
 public:
  using Promise = AccountProviding::Promise;

  // Finds the account and application status services; a missing one stops the process (the
  // application registers both before it creates a coordinator).
  explicit LoginCoordinator(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices);
  virtual ~LoginCoordinator() = default;
  LoginCoordinator(const LoginCoordinator&) = delete;
  LoginCoordinator& operator=(const LoginCoordinator&) = delete;

  const std::shared_ptr<AccountProviding>& account() const { return account_; }
  const std::shared_ptr<ApplicationStatusProviding>& appStatus() const { return appStatus_; }

  // Each login asks the account service at once and settles when its login settles.
  virtual std::shared_ptr<Promise> loginToAccount(const std::string& withEmail, const std::string& password);
  virtual std::shared_ptr<Promise> loginToAccount(const std::string& withOneTimeTicket);
  virtual std::shared_ptr<Promise> loginToAccount(const std::any& withOpenIDContext, const foundation::URL& loginData);
  virtual std::shared_ptr<Promise> login(const std::string& toAccount, const std::map<std::string, std::string>& tokens,
                                         const std::optional<std::string>& firstName,
                                         const std::optional<std::string>& lastName, bool verified);
  // Asks the account service to sign out each time the promise runs.
  virtual std::shared_ptr<Promise> logoutFromAccount();

 protected:
  const std::shared_ptr<ExceptionSafeLogger>& logger() const { return logger_; }

 private:
  std::shared_ptr<ExceptionSafeLogger> logger_;
  std::shared_ptr<AccountProviding> account_;
  std::shared_ptr<ApplicationStatusProviding> appStatus_;
};

}  // namespace mosaicore
