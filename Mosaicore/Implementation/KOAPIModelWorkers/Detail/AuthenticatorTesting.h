#pragma once

namespace mosaicore::detail {

// Forgets the process's authorisation object, so that the next `Authenticator` operation makes it again
// from the factory installed then. For tests only; not to be called while an operation runs.
void resetAuthenticatorForTesting();

}  // namespace mosaicore::detail
