#pragma once

// What the messaging pipeline needs of the host: a key-value store for its cache and fetch times, and a
// clock (IPMContentTimeProviderProtocol.h).

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "IPMContent/APIs/Content/IPMContentTimeProviderProtocol.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

namespace ipmcontent {

// The host's key-value store; its backing, persistence and encoding are the host's. Values of any type
// reach it as JSON, which is how they are encoded: `set` and `get` convert, the host keeps the JSON. Used
// on the threads the pipeline runs on (the main queue and the network callback queue).
class IPMContentStoring : public virtual foundation::Object {
 public:
  virtual void setDouble(double value, const std::string& forKey) = 0;
  // The number stored under the key, or none.
  virtual std::optional<double> double_(const std::string& forKey) const = 0;
  // Stores an encoded value under the key; throws (any framework error) when it cannot be stored.
  virtual void setJSON(const nlohmann::json& value, const std::string& forKey) = 0;
  // The encoded value stored under the key; throws (any framework error) when the key holds nothing.
  virtual nlohmann::json getJSON(const std::string& forKey) const = 0;
  // Deletes the key; no effect when it is absent.
  virtual void remove(const std::string& forKey) = 0;

  // Stores `value` encoded as JSON; throws when it cannot be encoded or stored.
  template <class T>
  void set(const T& value, const std::string& forKey) {
    setJSON(nlohmann::json(value), forKey);
  }
  // The value of type `T` stored under the key; throws when the key holds nothing or its value does not
  // decode as a `T` (`foundation::JSONError`).
  template <class T>
  T get(const std::string& forKey) const {
    return foundation::json::get<T>(getJSON(forKey));
  }
};

}  // namespace ipmcontent
