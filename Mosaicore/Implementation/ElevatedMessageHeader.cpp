#include "Mosaicore/Implementation/ElevatedMessageHeader.h"

#include "Platform/Foundation/JSON.h"

namespace mosaicore {

void to_json(nlohmann::json& json, const ElevatedMessageHeader& header) {
  json = nlohmann::json::object();
  json["type"] = header.type;
}

void from_json(const nlohmann::json& json, ElevatedMessageHeader& header) {
  header.type = foundation::json::requireString(json, "type");
}

}  // namespace mosaicore
