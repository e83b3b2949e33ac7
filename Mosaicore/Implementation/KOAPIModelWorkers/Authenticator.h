#pragma once

// The preferences lock and the fix-all right, through the back end's authorisation object.

#include "Mosaicore/Implementation/KOAPIModelWorkers/ModelWorkerSupport.h"

namespace mosaicore {

// Locks the preferences, and locks or unlocks the fix-all right. Static members only; every operation
// may be called from any thread. The process's authorisation object is made from the shared factory on
// the first use of any operation (concurrent first uses make it once) and kept to the end of the
// process; without it (no factory then, or one that made none) every operation stops the process.
class Authenticator {
 public:
  Authenticator() = delete;

  // Each blocks the calling thread for the back-end call and throws the back end's error unchanged.
  static void lockPreferences();
  static void unlockFixAll();
  static void lockFixAll();

  // Unlocks the fix-all right on the global queue of user-initiated quality when the promise runs (once
  // per run), and settles there, not on the main queue: with success, the back end's `NSError`, code 1
  // of `KOErrorDomain` for a framework error that is not an `NSError`, or a thrown exception bridged by
  // `foundation::AnyError::fromCurrentException` (see "Platform/Foundation/FatalError.h").
  static WritePromise unlockFixAllPromise();
};

}  // namespace mosaicore
