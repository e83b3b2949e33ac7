#include "Platform/Foundation/JSON.h"

#include "Platform/Foundation/TypeName.h"

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <typeinfo>

#include "Platform/Foundation/AnyHashable.h"

namespace foundation {

namespace {

struct PathSegment {
  std::string_view key;
  std::size_t index = 0;
  bool isIndex = false;
};

// The keys and indices being decoded on this thread, outermost first. Views only: the path is put into
// text only when an error is raised.
thread_local std::vector<PathSegment> tPath;

// nlohmann's messages start with "[json.exception.<kind>.<id>] "; the rest is the useful part.
std::string withoutExceptionPrefix(const char* what) {
  std::string_view text(what);
  if (text.substr(0, 1) == "[") {
    auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

// Builds the document as nlohmann's own parser does, and refuses it as soon as it nests deeper than
// `kJSONMaximumDepth`: the limit costs one counter, not a second pass over the text.
class DepthLimitedBuilder {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  explicit DepthLimitedBuilder(nlohmann::json& result) : builder_(result, true) {}

  bool null() { return builder_.null(); }
  bool boolean(bool value) { return builder_.boolean(value); }
  bool number_integer(number_integer_t value) { return builder_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) { return builder_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) { return builder_.number_float(value, text); }
  bool string(string_t& value) { return builder_.string(value); }
  bool binary(binary_t& value) { return builder_.binary(value); }
  bool key(string_t& value) { return builder_.key(value); }
  bool start_object(std::size_t size) {
    enter();
    return builder_.start_object(size);
  }
  bool end_object() {
    --depth_;
    return builder_.end_object();
  }
  bool start_array(std::size_t size) {
    enter();
    return builder_.start_array(size);
  }
  bool end_array() {
    --depth_;
    return builder_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return builder_.parse_error(position, token, error);  // throws `error`
  }

 private:
  void enter() {
    if (++depth_ > kJSONMaximumDepth) {
      throw JSONError(JSONError::Code::invalidDocument, "",
                      "invalid JSON: nested deeper than " + std::to_string(kJSONMaximumDepth) + " levels");
    }
  }

  nlohmann::detail::json_sax_dom_parser<nlohmann::json> builder_;
  std::size_t depth_ = 0;
};

void checkFinite(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::number_float:
      if (!std::isfinite(value.get<double>())) {
        json::fail(JSONError::Code::unrepresentable,
                   "the number " + Number(value.get<double>()).stringValue() + " cannot be written as JSON");
      }
      break;
    case nlohmann::json::value_t::array:
      for (std::size_t i = 0; i < value.size(); ++i) {
        json::PathScope scope(i);
        checkFinite(value[i]);
      }
      break;
    case nlohmann::json::value_t::object:
      for (const auto& [key, member] : value.items()) {
        json::PathScope scope(key);
        checkFinite(member);
      }
      break;
    default:
      break;
  }
}

nlohmann::json numberToJSON(const Number& number) {
  switch (number.kind()) {
    case Number::Kind::boolean:
      return number.boolValue();
    case Number::Kind::int64:
      return number.int64Value();
    case Number::Kind::uint64:
      return number.uint64Value();
    case Number::Kind::double_:
      break;
  }
  double d = number.doubleValue();
  if (!std::isfinite(d)) {
    json::fail(JSONError::Code::unrepresentable,
               "the number " + number.stringValue() + " cannot be written as JSON");
  }
  return d;
}

template <class T>
bool tryNumber(const std::any& value, nlohmann::json& out) {
  if (const T* v = std::any_cast<T>(&value)) {
    out = numberToJSON(Number(*v));
    return true;
  }
  return false;
}

}  // namespace

std::string JSONError::description() const {
  return path_.empty() ? message_ : path_ + ": " + message_;
}

NSError JSONError::nsError() const {
  return NSError(kJSONErrorDomain, static_cast<std::int64_t>(code_),
                 {{NSLocalizedDescriptionKey, description()}});
}

nlohmann::json parseJSON(std::string_view text) {
  // nlohmann's reader takes a NUL byte for the end of the input, which would let any text after it through.
  // A NUL is never valid JSON (inside a string it must be escaped).
  if (const void* nul = text.empty() ? nullptr : std::memchr(text.data(), 0, text.size())) {
    auto offset = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
    throw JSONError(JSONError::Code::invalidDocument, "",
                    "invalid JSON: unexpected NUL byte at byte " + std::to_string(offset + 1));
  }
  nlohmann::json result;
  DepthLimitedBuilder builder(result);
  try {
    nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  } catch (const nlohmann::json::exception& error) {
    throw JSONError(JSONError::Code::invalidDocument, "",
                    "invalid JSON: " + withoutExceptionPrefix(error.what()));
  }
  return result;
}

nlohmann::json parseJSONContainer(std::string_view text) {
  nlohmann::json value = parseJSON(text);
  if (!value.is_object() && !value.is_array()) {
    throw JSONError(
        JSONError::Code::invalidDocument, "",
        "invalid JSON: the top level must be an object or an array, found " + json::kindName(value));
  }
  return value;
}

std::string serializeJSON(const nlohmann::json& value, int indent) {
  checkFinite(value);
  try {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& error) {
    json::fail(JSONError::Code::unrepresentable, withoutExceptionPrefix(error.what()));
  }
}

std::any toAny(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return Null{};
    case Type::boolean:
      return Number(value.get<bool>());
    case Type::number_integer:
      return Number(value.get<std::int64_t>());
    case Type::number_unsigned:
      return Number(value.get<std::uint64_t>());
    case Type::number_float:
      return Number(value.get<double>());
    case Type::string:
      return value.get<std::string>();
    case Type::object:
      return toAnyDictionary(value);
    case Type::array: {
      std::vector<std::any> result;
      result.reserve(value.size());
      for (const auto& element : value) result.push_back(toAny(element));
      return result;
    }
    case Type::binary: {
      const auto& bytes = value.get_binary();
      return Data(bytes.begin(), bytes.end());
    }
    case Type::discarded:
      break;
  }
  return {};
}

AnyDictionary toAnyDictionary(const nlohmann::json& value) {
  if (!value.is_object())
    json::fail(JSONError::Code::typeMismatch, "expected an object, found " + json::kindName(value));
  AnyDictionary result;
  for (const auto& [key, member] : value.items()) result.emplace(key, toAny(member));
  return result;
}

nlohmann::json toJSON(const AnyDictionary& dictionary) {
  nlohmann::json result = nlohmann::json::object();
  for (const auto& [key, member] : dictionary) {
    json::PathScope scope(key);
    result[key] = toJSON(member);
  }
  return result;
}

nlohmann::json toJSON(const std::any& value) {
  if (!value.has_value() || value.type() == typeid(Null)) return nullptr;
  nlohmann::json number;
  if (tryNumber<Number>(value, number) || tryNumber<bool>(value, number) || tryNumber<int>(value, number) ||
      tryNumber<unsigned>(value, number) || tryNumber<long>(value, number) ||
      tryNumber<unsigned long>(value, number) || tryNumber<long long>(value, number) ||
      tryNumber<unsigned long long>(value, number) || tryNumber<short>(value, number) ||
      tryNumber<unsigned short>(value, number) || tryNumber<signed char>(value, number) ||
      tryNumber<unsigned char>(value, number) || tryNumber<double>(value, number) ||
      tryNumber<float>(value, number)) {
    return number;
  }
  if (const auto* text = std::any_cast<std::string>(&value)) return *text;
  if (const auto* text = std::any_cast<std::string_view>(&value)) return std::string(*text);
  if (const auto* text = std::any_cast<const char*>(&value)) {
    if (*text == nullptr) return nullptr;
    return std::string(*text);
  }
  if (const auto* dictionary = std::any_cast<AnyDictionary>(&value)) return toJSON(*dictionary);
  if (const auto* array = std::any_cast<std::vector<std::any>>(&value)) {
    nlohmann::json result = nlohmann::json::array();
    for (std::size_t i = 0; i < array->size(); ++i) {
      json::PathScope scope(i);
      result.push_back(toJSON((*array)[i]));
    }
    return result;
  }
  if (const auto* strings = std::any_cast<std::vector<std::string>>(&value)) return *strings;
  if (const auto* userInfo = std::any_cast<UserInfo>(&value)) {
    nlohmann::json result = nlohmann::json::object();
    for (const auto& [key, member] : *userInfo) {
      const auto* text = key.as<std::string>();
      if (text == nullptr) {
        json::fail(JSONError::Code::unrepresentable,
                   "a key of type " + demangledTypeName(key.type().name()) + " cannot be written as JSON");
      }
      json::PathScope scope(*text);
      result[*text] = toJSON(member);
    }
    return result;
  }
  if (const auto* j = std::any_cast<nlohmann::json>(&value)) {
    checkFinite(*j);
    return *j;
  }
  json::fail(JSONError::Code::unrepresentable,
             "a value of type " + demangledTypeName(value.type()) + " cannot be written as JSON");
}

namespace json {

PathScope::PathScope(std::string_view key) {
  tPath.push_back(PathSegment{key, 0, false});
}
PathScope::PathScope(std::size_t index) {
  tPath.push_back(PathSegment{{}, index, true});
}
PathScope::~PathScope() {
  tPath.pop_back();
}

std::string currentPath() {
  std::string path;
  for (const auto& segment : tPath) {
    if (segment.isIndex) {
      path += '[';
      path += std::to_string(segment.index);
      path += ']';
    } else {
      if (!path.empty()) path += '.';
      path += segment.key;
    }
  }
  return path;
}

void fail(JSONError::Code code, std::string message) {
  throw JSONError(code, currentPath(), std::move(message));
}

std::string kindName(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return std::string("a Boolean (") + (value.get<bool>() ? "true" : "false") + ")";
    case Type::number_integer:
    case Type::number_unsigned:
      return "an integer (" + value.dump() + ")";
    case Type::number_float:
      return "a number (" + Number(value.get<double>()).stringValue() + ")";
    case Type::string:
      return "a string";
    case Type::object:
      return "an object";
    case Type::array:
      return "an array";
    case Type::binary:
      return "binary data";
    case Type::discarded:
      break;
  }
  return "an invalid value";
}

const nlohmann::json* find(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object())
    fail(JSONError::Code::typeMismatch, "expected an object, found " + kindName(object));
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const nlohmann::json& require(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* member = find(object, key);
  if (member == nullptr) {
    PathScope scope(key);
    fail(JSONError::Code::missingKey, "missing required key");
  }
  return *member;
}

namespace {

// The member `key` of `object` when it is of the kind `isKind` tests (`kind` names it in the error);
// null when it is absent or null and not `required`.
const nlohmann::json* memberOfKind(const nlohmann::json& object, std::string_view key,
                                   bool (nlohmann::json::*isKind)() const noexcept, const char* kind,
                                   bool required) {
  const nlohmann::json* member = required ? &require(object, key) : find(object, key);
  if (!required && (member == nullptr || member->is_null())) return nullptr;
  if (!(member->*isKind)()) {
    PathScope scope(key);
    fail(JSONError::Code::typeMismatch, std::string("expected ") + kind + ", found " + kindName(*member));
  }
  return member;
}

}  // namespace

const nlohmann::json& requireObject(const nlohmann::json& object, std::string_view key) {
  return *memberOfKind(object, key, &nlohmann::json::is_object, "an object", true);
}

const nlohmann::json* optionalObject(const nlohmann::json& object, std::string_view key) {
  return memberOfKind(object, key, &nlohmann::json::is_object, "an object", false);
}

const nlohmann::json& requireArray(const nlohmann::json& object, std::string_view key) {
  return *memberOfKind(object, key, &nlohmann::json::is_array, "an array", true);
}

const nlohmann::json* optionalArray(const nlohmann::json& object, std::string_view key) {
  return memberOfKind(object, key, &nlohmann::json::is_array, "an array", false);
}

namespace detail {

IntegerValue requireInteger(const nlohmann::json& value, std::int64_t minimum, std::uint64_t maximum) {
  auto outOfRange = [&] {
    fail(JSONError::Code::valueOutOfRange, "expected an integer in [" + std::to_string(minimum) + ", " +
                                               std::to_string(maximum) + "], found " + value.dump());
  };
  switch (value.type()) {
    case nlohmann::json::value_t::number_unsigned: {
      auto u = value.get<std::uint64_t>();
      if (u > maximum) outOfRange();
      return IntegerValue{0, u, true};
    }
    case nlohmann::json::value_t::number_integer: {
      auto i = value.get<std::int64_t>();
      if (i < minimum || (i > 0 && static_cast<std::uint64_t>(i) > maximum)) outOfRange();
      return IntegerValue{i, 0, false};
    }
    case nlohmann::json::value_t::number_float: {
      double d = value.get<double>();
      if (!std::isfinite(d) || std::trunc(d) != d) {
        fail(JSONError::Code::typeMismatch, "expected an integer, found " + kindName(value));
      }
      if (d < 0) {
        // The minimum of every integer type is 0 or a negative power of two, so it converts exactly.
        if (d < static_cast<double>(minimum)) outOfRange();
        return IntegerValue{static_cast<std::int64_t>(d), 0, false};
      }
      if (d >= 18446744073709551616.0 || static_cast<std::uint64_t>(d) > maximum) outOfRange();
      return IntegerValue{0, static_cast<std::uint64_t>(d), true};
    }
    default:
      fail(JSONError::Code::typeMismatch, "expected an integer, found " + kindName(value));
  }
}

double requireNumber(const nlohmann::json& value) {
  if (!value.is_number()) fail(JSONError::Code::typeMismatch, "expected a number, found " + kindName(value));
  return value.get<double>();
}

std::string describeEnumCases(const std::vector<std::string>& raws) {
  std::string text;
  for (std::size_t i = 0; i < raws.size(); ++i) {
    if (i > 0) text += ", ";
    text += raws[i];
  }
  return text;
}

void failForeign(const char* what) {
  fail(JSONError::Code::typeMismatch, withoutExceptionPrefix(what));
}

}  // namespace detail

}  // namespace json

}  // namespace foundation
