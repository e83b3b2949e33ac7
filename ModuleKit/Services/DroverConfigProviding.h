#pragma once

// The remote-configuration service and the type of its keys.

#include <optional>
#include <string>
#include <utility>

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// A key of the remote configuration; written as a string literal where a key is expected. Its constants
// are declared with the code that reads them. Plain value.
struct DroverConfigKeys {
  std::string value;

  DroverConfigKeys(const char* value) : value(value) {}  // NOLINT: literals are keys
  explicit DroverConfigKeys(std::string value) : value(std::move(value)) {}

  friend bool operator==(const DroverConfigKeys&, const DroverConfigKeys&) = default;
};

// The remote configuration of the application: values the maker can change without a release. The host
// implements it and registers it under `ServiceName::DroverConfigProviding`. Main thread.
//
// Only the Boolean lookup is declared here, with a name of this framework's choosing (`boolValue(forKey)`);
// the other members are declared where they are used.
class DroverConfigProviding : public virtual BackgroundServiceProtocol {
 public:
  // The remote configuration's Boolean under `forKey`, or none when the configuration holds no value for
  // it.
  virtual std::optional<bool> boolValue(const std::string& forKey) const = 0;

  // Whether the application offers the withdrawal from an EU purchase contract: the configuration's value
  // of "showEUWithdrawal", true when it has none.
  bool showEUWithdrawal() const { return boolValue("showEUWithdrawal").value_or(true); }
};

}  // namespace modulekit
