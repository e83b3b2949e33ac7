#pragma once

// The header of a message to the back end's elevated helper, for the host.

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mosaicore {

// Names the kind of a message; encodes as a JSON object with the one key "type". A plain value.
struct ElevatedMessageHeader {
  std::string type;

  friend bool operator==(const ElevatedMessageHeader&, const ElevatedMessageHeader&) = default;
};

void to_json(nlohmann::json& json, const ElevatedMessageHeader& header);
// Throws `foundation::JSONError` unless `json` is an object whose "type" is a string.
void from_json(const nlohmann::json& json, ElevatedMessageHeader& header);

}  // namespace mosaicore
