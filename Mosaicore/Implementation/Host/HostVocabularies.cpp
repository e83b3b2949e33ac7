#include "Mosaicore/Implementation/Host/HostVocabularies.h"

#include "Platform/Foundation/JSON.h"

namespace mosaicore {

MainMenuOptionIdentifier mainMenuIdentifier(LeftSidebarOptions option) {
  return MainMenuOptionIdentifier(foundation::rawValue(option));
}

}  // namespace mosaicore

void nlohmann::adl_serializer<mosaicore::MainMenuOptionIdentifier>::to_json(
    nlohmann::json& j, const mosaicore::MainMenuOptionIdentifier& value) {
  j = nlohmann::json{{"rawValue", value.rawValue}};
}

mosaicore::MainMenuOptionIdentifier nlohmann::adl_serializer<mosaicore::MainMenuOptionIdentifier>::from_json(
    const nlohmann::json& j) {
  if (!j.is_object()) {
    foundation::json::fail(foundation::JSONError::Code::typeMismatch,
                           "expected an object, found " + foundation::json::kindName(j));
  }
  return mosaicore::MainMenuOptionIdentifier(foundation::json::requireString(j, "rawValue"));
}
