#include "Mosaicore/Implementation/KOAPIModelWorkers/Authenticator.h"

#include <memory>
#include <mutex>

#include "Mosaicore/Implementation/KOAPIModelWorkers/Detail/AuthenticatorTesting.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/KOAPI/KOAPIXpcAuthenticatorProtocol.h"

namespace mosaicore {

namespace {

struct AuthenticatorState {
  std::mutex mutex;
  bool made = false;
  std::shared_ptr<koapi::KOAPIXpcAuthenticatorProtocol> xpcAuthenticator;
};

AuthenticatorState& state() {
  static AuthenticatorState* instance = new AuthenticatorState();  // never destroyed: usable at exit
  return *instance;
}

// The process's authorisation object, made on first use. The factory is asked under the lock, as a
// one-time initialisation would: concurrent first users wait for the one creation.
std::shared_ptr<koapi::KOAPIXpcAuthenticatorProtocol> xpcAuthenticator() {
  std::shared_ptr<koapi::KOAPIXpcAuthenticatorProtocol> authenticator;
  {
    AuthenticatorState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.made) {
      s.made = true;
      if (auto factory = koapi::KOAPIFactory::sharedInstance()) s.xpcAuthenticator = factory->createXpcAuthenticator();
    }
    authenticator = s.xpcAuthenticator;
  }
  if (!authenticator) foundation::fatalError("No back-end authorisation object for the preferences lock");
  return authenticator;
}

// What the unlock promise fails with for the exception being handled: the bridged error when it is an
// `NSError` (the back end's, or one bridged from an exception), `operationFailed` for a framework error of
// another kind. Called inside a `catch` block.
foundation::NSError unlockFailure() {
  foundation::AnyError error = foundation::AnyError::fromCurrentException();
  if (const auto* nsError = error.as<foundation::NSError>()) return *nsError;
  return nserror(KOErrorCodes::operationFailed);
}

}  // namespace

namespace detail {

void resetAuthenticatorForTesting() {
  std::shared_ptr<koapi::KOAPIXpcAuthenticatorProtocol> previous;
  AuthenticatorState& s = state();
  std::lock_guard lock(s.mutex);
  s.made = false;
  previous = std::exchange(s.xpcAuthenticator, nullptr);
}

}  // namespace detail

void Authenticator::lockPreferences() { xpcAuthenticator()->lockPreferences(); }

void Authenticator::unlockFixAll() { xpcAuthenticator()->unlockFixAllRight(); }

void Authenticator::lockFixAll() { xpcAuthenticator()->lockFixAllRight(); }

WritePromise Authenticator::unlockFixAllPromise() {
  using UnlockPromise = toolkit::Promise<foundation::Unit, foundation::NSError>;
  using Outcome = UnlockPromise::ResultType;
  return UnlockPromise::onQueue(dispatch::DispatchQueue::global(dispatch::QoS::userInitiated),
                                [](UnlockPromise::Completion&& completion) {
                                  std::optional<Outcome> outcome;
                                  try {
                                    xpcAuthenticator()->unlockFixAllRight();
                                    outcome.emplace(Outcome::success(foundation::Unit{}));
                                  } catch (...) {
                                    outcome.emplace(Outcome::failure(unlockFailure()));
                                  }
                                  completion(std::move(*outcome));
                                });
}

}  // namespace mosaicore
