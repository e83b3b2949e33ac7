#include "Mosaicore/Implementation/Notifications/NotificationVocabulary.h"

#include <nlohmann/json.hpp>

namespace mosaicore {

std::string NotificationArrayReplacePredicate::description() const {
  std::string text = "[";
  for (const auto& id : idsToReplace) {
    if (text.size() > 1) text += ", ";
    // Quoted and escaped as JSON text, so that an identifier holding a quote or a comma reads back.
    text += nlohmann::json(id.identifier).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return text + "]";
}

}  // namespace mosaicore
