#include "IPMContent/Implementation/Content/IPMContentBackendData.h"

namespace ipmcontent {

namespace json = foundation::json;

void from_json(const nlohmann::json& j, IPMContentBackendCounter& counter) {
  counter.name = json::requireString(j, "name");
  counter.age = json::requireDouble(j, "age");
  counter.count = json::optionalInt<std::int8_t>(j, "count");
  counter.suspension = json::optionalDouble(j, "suspension");
}

void from_json(const nlohmann::json& j, IPMContentBackendCounters& counters) {
  using List = std::vector<IPMContentBackendCounter>;
  counters.action = json::get<List>(j, "Action");
  counters.close = json::get<List>(j, "Close");
  counters.download = json::get<List>(j, "Download");
  counters.view = json::get<List>(j, "View");
}

void from_json(const nlohmann::json& j, IPMContentBackendAction& action) {
  action.buttonCaption = json::requireString(j, "ButtonCaption");
  action.fncName = json::requireString(j, "FncName");
  action.params = json::get<std::vector<std::string>>(j, "Params");
}

void from_json(const nlohmann::json& j, IPMContentBackendData& data) {
  using Strings = std::vector<std::string>;
  data.actionTracking = json::get<Strings>(j, "ActionTracking");
  data.action = json::get<IPMContentBackendAction>(j, "Action");
  data.category = json::requireString(j, "Category");
  data.counters = json::get<IPMContentBackendCounters>(j, "Counters");
  data.closeTracking = json::get<Strings>(j, "CloseTracking");
  data.customColor = json::requireString(j, "CustomColor");
  data.desc = json::requireString(j, "Desc");
  data.icon = json::optionalString(j, "Icon");
  data.ignorable = json::optionalBool(j, "Ignorable");
  data.illustration = json::optionalString(j, "Illustration");
  data.illustrationURL = json::optionalString(j, "IllustrationURL");
  data.priority = json::requireInt<std::int32_t>(j, "Priority");
  data.title = json::requireString(j, "Title");
  data.viewTracking = json::get<Strings>(j, "ViewTracking");
}

}  // namespace ipmcontent
