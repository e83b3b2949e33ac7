#include "IPMContent/APIs/Content/IPMContentMetadata.h"

#include "Platform/Foundation/JSON.h"

namespace ipmcontent {

namespace json = foundation::json;
using foundation::JSONError;

namespace {

nlohmann::json urlToJSON(const foundation::URL& url) { return url.absoluteString(); }

foundation::URL urlFromJSON(const nlohmann::json& value) {
  std::string text = json::get<std::string>(value);
  auto url = foundation::URL::string(text);
  if (!url) json::fail(JSONError::Code::typeMismatch, "expected a URL, found " + value.dump());
  return *url;
}

nlohmann::json urlsToJSON(const std::vector<foundation::URL>& urls) {
  nlohmann::json result = nlohmann::json::array();
  for (const auto& url : urls) result.push_back(urlToJSON(url));
  return result;
}

std::vector<foundation::URL> urlsFromJSON(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json& array = json::requireArray(object, key);
  json::PathScope keyScope(key);
  std::vector<foundation::URL> urls;
  urls.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    json::PathScope indexScope(i);
    urls.push_back(urlFromJSON(array[i]));
  }
  return urls;
}

// The counters as one flat array: an event type's raw value, then its counters, and so on.
nlohmann::json countersToJSON(const IPMContentCounters& counters) {
  nlohmann::json result = nlohmann::json::array();
  for (const auto& [type, list] : counters) {
    result.push_back(foundation::rawValue(type));
    result.push_back(list);
  }
  return result;
}

IPMContentCounters countersFromJSON(const nlohmann::json& object) {
  const nlohmann::json& array = json::requireArray(object, "counters");
  json::PathScope keyScope("counters");
  if (array.size() % 2 != 0) {
    json::fail(JSONError::Code::typeMismatch,
               "expected pairs of an event type and its counters, found " + std::to_string(array.size()) + " elements");
  }
  IPMContentCounters counters;
  for (std::size_t i = 0; i < array.size(); i += 2) {
    IPMContentEventTypes type;
    {
      json::PathScope indexScope(i);
      type = json::get<IPMContentEventTypes>(array[i]);
    }
    json::PathScope indexScope(i + 1);
    counters[type] = json::get<std::vector<IPMContentCounter>>(array[i + 1]);
  }
  return counters;
}

}  // namespace

IPMContentMetadata::IPMContentMetadata(std::string uniqueId, IPMContentPlacement placement,
                                       IPMContentCategories category, std::int32_t priority,
                                       std::optional<std::string> iconID, std::optional<std::string> illustrationID,
                                       std::optional<foundation::URL> illustrationURL, IPMContentTitle title,
                                       std::string text, IPMContentAction action, bool ignorable,
                                       IPMContentEventTracking eventTracking, IPMContentCounters counters)
    : uniqueId_(std::move(uniqueId)),
      placement_(placement),
      category_(category),
      priority_(priority),
      iconID_(std::move(iconID)),
      illustrationID_(std::move(illustrationID)),
      illustrationURL_(std::move(illustrationURL)),
      title_(std::move(title)),
      text_(std::move(text)),
      action_(std::move(action)),
      ignorable_(ignorable),
      eventTracking_(std::move(eventTracking)),
      counters_(std::move(counters)) {}

void to_json(nlohmann::json& j, const IPMContentTitle& title) {
  j = nlohmann::json::object();
  j["text"] = title.text;
  j["highlight"] = title.highlight;
}

void from_json(const nlohmann::json& j, IPMContentTitle& title) {
  title.text = json::requireString(j, "text");
  title.highlight = json::get<IPMContentHighlight>(j, "highlight");
}

void to_json(nlohmann::json& j, const IPMContentAction& action) {
  j = nlohmann::json::object();
  j["title"] = action.title;
  j["color"] = action.color;
  j["function"] = action.function;
  j["params"] = action.params;
}

void from_json(const nlohmann::json& j, IPMContentAction& action) {
  action.title = json::requireString(j, "title");
  action.color = json::get<IPMContentColorSchemes>(j, "color");
  action.function = json::requireString(j, "function");
  action.params = json::get<std::vector<std::string>>(j, "params");
}

void to_json(nlohmann::json& j, const IPMContentEventTracking& tracking) {
  j = nlohmann::json::object();
  j["onView"] = urlsToJSON(tracking.onView);
  j["onAction"] = urlsToJSON(tracking.onAction);
  j["onClose"] = urlsToJSON(tracking.onClose);
}

void from_json(const nlohmann::json& j, IPMContentEventTracking& tracking) {
  tracking.onView = urlsFromJSON(j, "onView");
  tracking.onAction = urlsFromJSON(j, "onAction");
  tracking.onClose = urlsFromJSON(j, "onClose");
}

void to_json(nlohmann::json& j, const IPMContentCounter& counter) {
  j = nlohmann::json::object();
  j["name"] = counter.name;
  j["age"] = counter.age;
  json::putIfPresent(j, "count", counter.count);
  json::putIfPresent(j, "suspension", counter.suspension);
}

void from_json(const nlohmann::json& j, IPMContentCounter& counter) {
  counter.name = json::requireString(j, "name");
  counter.age = json::requireDouble(j, "age");
  counter.count = json::optionalInt<std::int8_t>(j, "count");
  counter.suspension = json::optionalDouble(j, "suspension");
}

void to_json(nlohmann::json& j, const IPMContentMetadata& item) {
  j = nlohmann::json::object();
  j["uniqueId"] = item.uniqueId();
  j["placement"] = item.placement();
  j["category"] = item.category();
  j["priority"] = item.priority();
  json::putIfPresent(j, "iconID", item.iconID());
  json::putIfPresent(j, "illustrationID", item.illustrationID());
  if (item.illustrationURL()) j["illustrationURL"] = urlToJSON(*item.illustrationURL());
  j["title"] = item.title();
  j["text"] = item.text();
  j["action"] = item.action();
  j["ignorable"] = item.ignorable();
  j["eventTracking"] = item.eventTracking();
  j["counters"] = countersToJSON(item.counters());
}

IPMContentMetadata metadataFromJSON(const nlohmann::json& j) {
  std::optional<foundation::URL> illustrationURL;
  if (const nlohmann::json* member = json::find(j, "illustrationURL"); member != nullptr && !member->is_null()) {
    json::PathScope scope("illustrationURL");
    illustrationURL = urlFromJSON(*member);
  }
  return IPMContentMetadata(
      json::requireString(j, "uniqueId"), json::get<IPMContentPlacement>(j, "placement"),
      json::get<IPMContentCategories>(j, "category"), json::requireInt<std::int32_t>(j, "priority"),
      json::optionalString(j, "iconID"), json::optionalString(j, "illustrationID"), std::move(illustrationURL),
      json::get<IPMContentTitle>(j, "title"), json::requireString(j, "text"), json::get<IPMContentAction>(j, "action"),
      json::requireBool(j, "ignorable"), json::get<IPMContentEventTracking>(j, "eventTracking"), countersFromJSON(j));
}

}  // namespace ipmcontent
