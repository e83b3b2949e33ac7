#pragma once

#include "Platform/Foundation/Object.h"

namespace koapi {

// The back end's authorisation object: asks the user to authorise privileged changes. Usable from any
// thread; its blocking calls run on the caller's thread and follow the rules of `KOAPIFactory.h` (code 9
// when the user cancels the prompt).
class KOAPIXpcAuthenticatorProtocol : public virtual foundation::Object {
 public:
  // Locks the preferences: changing them needs an authorisation again.
  virtual void lockPreferences() = 0;
  // Grants the right to fix every problem at once (asking the user when needed), and takes it back.
  virtual void unlockFixAllRight() = 0;
  virtual void lockFixAllRight() = 0;
};

}  // namespace koapi
