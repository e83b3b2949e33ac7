#include "IPMContent/Implementation/Content/IPMContentBackendData.h"

#include <array>
#include <cstdint>

namespace ipmcontent {

namespace json = foundation::json;

// The decoders walk each object's members once and take texts out of the parsed document instead of
// copying them: a content document is read once and thrown away. Kinds and ranges are checked exactly as
// the strict helpers check them, and errors name the same key paths.

namespace {

using JSONType = nlohmann::json::value_t;

// The text `value` under `key`, moved out of the document.
std::string takeString(nlohmann::json& value, std::string_view key) {
  if (!value.is_string()) {
    json::PathScope scope(key);
    return json::get<std::string>(value);  // throws the helpers' error
  }
  return std::move(value.get_ref<std::string&>());
}

std::optional<std::string> takeOptionalString(nlohmann::json& value, std::string_view key) {
  if (value.is_null()) return std::nullopt;
  return takeString(value, key);
}

std::vector<std::string> takeStrings(nlohmann::json& value, std::string_view key) {
  json::PathScope scope(key);
  if (!value.is_array()) return json::get<std::vector<std::string>>(value);  // throws
  std::vector<std::string> result;
  result.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    nlohmann::json& element = value[i];
    if (!element.is_string()) {
      json::PathScope index(i);
      (void)json::get<std::string>(element);  // throws
    }
    result.push_back(std::move(element.get_ref<std::string&>()));
  }
  return result;
}

template <class T>
T readValue(const nlohmann::json& value, std::string_view key) {
  json::PathScope scope(key);
  return json::get<T>(value);
}

template <class T, class Decode>
std::vector<T> decodeArray(nlohmann::json& value, std::string_view key, Decode decode) {
  json::PathScope scope(key);
  if (!value.is_array())
    json::fail(foundation::JSONError::Code::typeMismatch, "expected an array, found " + json::kindName(value));
  std::vector<T> result;
  result.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    json::PathScope index(i);
    result.push_back(decode(value[i]));
  }
  return result;
}

// Checks that `object` is an object before its members are walked.
nlohmann::json::object_t& objectOf(nlohmann::json& object) {
  if (!object.is_object()) {
    json::fail(foundation::JSONError::Code::typeMismatch, "expected an object, found " + json::kindName(object));
  }
  return object.get_ref<nlohmann::json::object_t&>();
}

// Which of an object's required keys were met; a missing one fails with the helpers' error.
template <std::size_t N>
class RequiredKeys {
 public:
  explicit RequiredKeys(const std::array<std::string_view, N>& keys) : keys_(keys) {}
  void met(std::size_t index) { met_ |= std::uint32_t{1} << index; }
  void check(const nlohmann::json& object) const {
    for (std::size_t i = 0; i < N; ++i) {
      if ((met_ & (std::uint32_t{1} << i)) == 0) (void)json::require(object, keys_[i]);
    }
  }

 private:
  const std::array<std::string_view, N>& keys_;
  std::uint32_t met_ = 0;
};

constexpr std::array<std::string_view, 2> kCounterKeys{"name", "age"};
constexpr std::array<std::string_view, 4> kCountersKeys{"Action", "Close", "Download", "View"};
constexpr std::array<std::string_view, 3> kActionKeys{"ButtonCaption", "FncName", "Params"};
constexpr std::array<std::string_view, 10> kItemKeys{"ActionTracking", "Action",      "Category", "Counters",
                                                     "CloseTracking",  "CustomColor", "Desc",     "Priority",
                                                     "Title",          "ViewTracking"};

}  // namespace

IPMContentBackendCounter decodeBackendCounter(nlohmann::json& j) {
  IPMContentBackendCounter counter;
  RequiredKeys required(kCounterKeys);
  for (auto& [key, value] : objectOf(j)) {
    if (key == "name") {
      counter.name = takeString(value, key);
      required.met(0);
    } else if (key == "age") {
      counter.age = readValue<double>(value, key);
      required.met(1);
    } else if (key == "count") {
      counter.count = readValue<std::optional<std::int8_t>>(value, key);
    } else if (key == "suspension") {
      counter.suspension = readValue<std::optional<double>>(value, key);
    }
  }
  required.check(j);
  return counter;
}

IPMContentBackendCounters decodeBackendCounters(nlohmann::json& j) {
  IPMContentBackendCounters counters;
  RequiredKeys required(kCountersKeys);
  for (auto& [key, value] : objectOf(j)) {
    std::vector<IPMContentBackendCounter>* list = nullptr;
    if (key == "Action") {
      list = &counters.action, required.met(0);
    } else if (key == "Close") {
      list = &counters.close, required.met(1);
    } else if (key == "Download") {
      list = &counters.download, required.met(2);
    } else if (key == "View") {
      list = &counters.view, required.met(3);
    }
    if (list != nullptr) *list = decodeArray<IPMContentBackendCounter>(value, key, decodeBackendCounter);
  }
  required.check(j);
  return counters;
}

IPMContentBackendAction decodeBackendAction(nlohmann::json& j) {
  IPMContentBackendAction action;
  RequiredKeys required(kActionKeys);
  for (auto& [key, value] : objectOf(j)) {
    if (key == "ButtonCaption") {
      action.buttonCaption = takeString(value, key);
      required.met(0);
    } else if (key == "FncName") {
      action.fncName = takeString(value, key);
      required.met(1);
    } else if (key == "Params") {
      action.params = takeStrings(value, key);
      required.met(2);
    }
  }
  required.check(j);
  return action;
}

IPMContentBackendData decodeBackendData(nlohmann::json& j) {
  IPMContentBackendData data;
  RequiredKeys required(kItemKeys);
  for (auto& [key, value] : objectOf(j)) {
    if (key == "ActionTracking") {
      data.actionTracking = takeStrings(value, key);
      required.met(0);
    } else if (key == "Action") {
      json::PathScope scope(key);
      data.action = decodeBackendAction(value);
      required.met(1);
    } else if (key == "Category") {
      data.category = takeString(value, key);
      required.met(2);
    } else if (key == "Counters") {
      json::PathScope scope(key);
      data.counters = decodeBackendCounters(value);
      required.met(3);
    } else if (key == "CloseTracking") {
      data.closeTracking = takeStrings(value, key);
      required.met(4);
    } else if (key == "CustomColor") {
      data.customColor = takeString(value, key);
      required.met(5);
    } else if (key == "Desc") {
      data.desc = takeString(value, key);
      required.met(6);
    } else if (key == "Icon") {
      data.icon = takeOptionalString(value, key);
    } else if (key == "Ignorable") {
      data.ignorable = readValue<std::optional<bool>>(value, key);
    } else if (key == "Illustration") {
      data.illustration = takeOptionalString(value, key);
    } else if (key == "IllustrationURL") {
      data.illustrationURL = takeOptionalString(value, key);
    } else if (key == "Priority") {
      data.priority = readValue<std::int32_t>(value, key);
      required.met(7);
    } else if (key == "Title") {
      data.title = takeString(value, key);
      required.met(8);
    } else if (key == "ViewTracking") {
      data.viewTracking = takeStrings(value, key);
      required.met(9);
    }
  }
  required.check(j);
  return data;
}

std::vector<IPMContentFailableDecodable<IPMContentBackendData>> decodeContentDocument(std::string_view body) {
  // Element by element: each item's value is decoded and let go of while it is fresh, and a long
  // document is never held whole.
  std::vector<IPMContentFailableDecodable<IPMContentBackendData>> elements;
  auto other = foundation::readJSONArrayElements(
      body, foundation::JSONNumberOverflow::keepAsInfinity, [&elements](nlohmann::json& element) {
        json::PathScope index(elements.size());
        elements.push_back(decodeFailable<IPMContentBackendData>(element, decodeBackendData));
      });
  if (other) {
    json::fail(foundation::JSONError::Code::typeMismatch, "expected an array, found " + json::kindName(*other));
  }
  return elements;
}

}  // namespace ipmcontent
