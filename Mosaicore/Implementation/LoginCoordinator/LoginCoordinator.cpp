#include "Mosaicore/Implementation/LoginCoordinator/LoginCoordinator.h"

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace mosaicore {

namespace {

// The service's own promise behind a link of ours, so that callers never hold the service's object.
std::shared_ptr<LoginCoordinator::Promise> passedOn(const std::shared_ptr<LoginCoordinator::Promise>& promise) {
  if (!promise) foundation::fatalError("LoginCoordinator: the account service answered a login without a promise");
  return promise->thenMap([](foundation::Unit) {});
}

}  // namespace

LoginCoordinator::LoginCoordinator(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices)
    : logger_(SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore)),
      account_(mosaicore::account(sharedServices)),
      appStatus_(mosaicore::appStatus(sharedServices)) {
  if (!account_) {
    foundation::fatalError("LoginCoordinator: no account service adopting AccountProviding is registered under \"" +
                           modulekit::ServiceName::AccountProviding + "\"");
  }
  if (!appStatus_) {
    foundation::fatalError("LoginCoordinator: no application status service is registered under \"" +
                           modulekit::ServiceName::ApplicationStatusProviding + "\"");
  }
}

std::shared_ptr<LoginCoordinator::Promise> LoginCoordinator::loginToAccount(const std::string& withEmail,
                                                                            const std::string& password) {
  dispatch::preconditionOnMainThread();
  return passedOn(account_->login(withEmail, password));
}

std::shared_ptr<LoginCoordinator::Promise> LoginCoordinator::loginToAccount(const std::string& withOneTimeTicket) {
  dispatch::preconditionOnMainThread();
  return passedOn(account_->login(withOneTimeTicket));
}

std::shared_ptr<LoginCoordinator::Promise> LoginCoordinator::loginToAccount(const std::any& withOpenIDContext,
                                                                            const foundation::URL& loginData) {
  dispatch::preconditionOnMainThread();
  return passedOn(account_->login(withOpenIDContext, loginData));
}

std::shared_ptr<LoginCoordinator::Promise> LoginCoordinator::login(const std::string& toAccount,
                                                                   const std::map<std::string, std::string>& tokens,
                                                                   const std::optional<std::string>& firstName,
                                                                   const std::optional<std::string>& lastName,
                                                                   bool verified) {
  dispatch::preconditionOnMainThread();
  return passedOn(account_->login(toAccount, tokens, firstName, lastName, verified));
}

std::shared_ptr<LoginCoordinator::Promise> LoginCoordinator::logoutFromAccount() {
  dispatch::preconditionOnMainThread();
  return Promise::value()->then([account = account_](foundation::Unit) {
    auto promise = account->logout();
    if (!promise) foundation::fatalError("LoginCoordinator: the account service answered a logout without a promise");
    return promise;
  });
}

}  // namespace mosaicore
