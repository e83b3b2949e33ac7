#pragma once

// Where dashboard alerts keep the dates on which the user dismissed them.

#include <optional>
#include <string>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"

namespace mosaicore {

// The date operations of the user-storage service that dashboard alerts use. The host's user-storage
// service (the one registered under `ServiceName::UserStorageProviding`) adopts it besides
// `UserStorageProviding`. Main thread.
class MUKAlertDismissStoring : public virtual foundation::Object {
 public:
  // Stores `date` under `forKey`, replacing what was there.
  virtual void setDate(foundation::Date date, const std::string& forKey) = 0;
  // The date stored under the key, or none (also when something else is stored there).
  virtual std::optional<foundation::Date> date(const std::string& forKey) const = 0;
  // Removes what is stored under the key.
  virtual void removeValue(const std::string& forKey) = 0;
};

}  // namespace mosaicore
