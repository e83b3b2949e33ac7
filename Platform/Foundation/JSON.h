#pragma once

// Strict reading of JSON documents, and conversion between JSON and values of any type.
//
// nlohmann's own `get<int>()` accepts `true`, truncates 1.5 and wraps values out of range; the accessors
// here refuse all three and throw a `JSONError` that names the key path of the faulty value
// ("items[2].size: expected an integer in [0, 255], found 300"). Decoders written with them nest: while
// `json::get<std::vector<Item>>(j, "items")` decodes element 2, every error raised inside `Item`'s own
// `from_json` carries the path "items[2]." in front of its key.
//
//   void from_json(const nlohmann::json& j, Item& item) {
//     item.name = json::requireString(j, "name");
//     item.size = json::requireInt<std::uint8_t>(j, "size");
//     item.note = json::optionalString(j, "note");     // absent or null: std::nullopt
//   }
//
// Values of any type: objects become `AnyDictionary`, arrays `std::vector<std::any>`, Booleans and numbers
// `Number` (keeping whether they were Booleans, signed or unsigned integers or doubles), strings
// `std::string`, and null the marker `Null` (so that a key whose value is null stays in its dictionary,
// and writes back as null).
//
// Every function here may be called from any thread.

#include <any>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/Foundation/Values.h"

namespace foundation {

// JSON null among values of any type.
struct Null {
  friend bool operator==(Null, Null) { return true; }
};

inline constexpr const char* kJSONErrorDomain = "Mosaicore.JSONError";

// A JSON document that cannot be read, or a value that does not have the expected kind or range.
class JSONError : public ErrorBase<JSONError> {
 public:
  enum class Code {
    invalidDocument = 1,  // not well-formed JSON, or nested too deeply
    missingKey = 2,       // a required key is absent
    typeMismatch = 3,     // the value has another kind (a string where a number is expected, 1.5 for an integer)
    valueOutOfRange = 4,  // an integer beyond the range of the target type
    unknownValue = 5,     // a raw value that names no case of an enumeration
    unrepresentable = 6,  // a value that cannot be written as JSON
  };

  JSONError(Code code, std::string path, std::string message)
      : code_(code), path_(std::move(path)), message_(std::move(message)) {}

  Code code() const { return code_; }
  // Key path of the faulty value ("items[2].name"); empty for the document itself.
  const std::string& path() const { return path_; }
  const std::string& message() const { return message_; }

  // "<path>: <message>", or the message alone for the document itself.
  std::string description() const override;
  // Domain `kJSONErrorDomain`, the code's number, the description under `NSLocalizedDescriptionKey`.
  NSError nsError() const override;

 private:
  Code code_;
  std::string path_;
  std::string message_;
};

// Deepest nesting of arrays and objects that `parseJSON` accepts; deeper documents are rejected rather
// than risk exhausting the stack of the code that walks them.
inline constexpr std::size_t kJSONMaximumDepth = 512;

// Parses a complete JSON document (any value at the top level). Throws `JSONError` (`invalidDocument`)
// for malformed, truncated, non-UTF-8 or too deeply nested input, for a NUL byte anywhere, for trailing
// text, or for a number beyond the range of a double. Builds the values nlohmann's own parser builds (a
// leading UTF-8 byte-order mark is skipped; of duplicate keys the last wins), in one pass over the text. An escaped NUL ("\u0000") is a valid character of a string: a caller that makes a path of one
// must refuse it (see `containsNUL` in FileManager.h).
nlohmann::json parseJSON(std::string_view text);

// What `parseJSON` makes of a number beyond the range of a double ("1e400").
enum class JSONNumberOverflow {
  refuseDocument,  // the whole document is invalid (`parseJSON(text)`)
  // The number reads as an infinity of its sign, which every strict accessor below refuses
  // (`valueOutOfRange`): only a reader of that value fails, and a document whose readers skip it is read.
  keepAsInfinity,
};
nlohmann::json parseJSON(std::string_view text, JSONNumberOverflow overflow);
// As `parseJSON`, but the top level must be an object or an array.
nlohmann::json parseJSONContainer(std::string_view text);
// Reads a document whose top level is an array one element at a time: each element's value goes to
// `element` (which may take it apart) as soon as it has been read, so that a long array is never held
// whole. The text is checked as `parseJSON(text, overflow)` checks it and fails with the same error, by
// which time the elements before the fault have been handed over. A document whose top level is not an
// array is read whole and returned, for the caller to judge.
std::optional<nlohmann::json> readJSONArrayElements(std::string_view text, JSONNumberOverflow overflow,
                                                    const std::function<void(nlohmann::json&)>& element);
// Compact JSON text (`indent` >= 0 pretty-prints). Throws `JSONError` (`unrepresentable`) for text that
// is not valid UTF-8 or a number that is not finite.
std::string serializeJSON(const nlohmann::json& value, int indent = -1);

// The JSON value as a value of any type (see above).
std::any toAny(const nlohmann::json& value);
// The JSON object as a dictionary; throws `JSONError` when the value is not an object.
AnyDictionary toAnyDictionary(const nlohmann::json& value);
// A value of any type as JSON: empty or `Null` as null; `Number`, `bool`, the integer and floating types;
// `std::string`, `std::string_view` and `const char*`; `AnyDictionary`, `UserInfo` with text keys,
// `std::vector<std::any>`, `std::vector<std::string>` and `nlohmann::json`. Throws `JSONError`
// (`unrepresentable`) for any other type and for numbers that are not finite.
nlohmann::json toJSON(const std::any& value);
nlohmann::json toJSON(const AnyDictionary& dictionary);

namespace json {

// Names the key or index being decoded on this thread for the duration of the scope, so that errors
// raised inside name their full path. The key's text must outlive the scope.
class PathScope {
 public:
  explicit PathScope(std::string_view key);
  explicit PathScope(std::size_t index);
  ~PathScope();
  PathScope(const PathScope&) = delete;
  PathScope& operator=(const PathScope&) = delete;
};

// The key path being decoded on this thread ("items[2].name"), empty at the top.
std::string currentPath();
// Throws a `JSONError` for the value being decoded on this thread.
[[noreturn]] void fail(JSONError::Code code, std::string message);
// The kind of a value for messages: "a string", "an integer", "null", ...
std::string kindName(const nlohmann::json& value);

// The member `key` of `object`: throws when `object` is not an object or has no such key.
const nlohmann::json& require(const nlohmann::json& object, std::string_view key);
// The member `key` of `object`, or null when absent; throws when `object` is not an object.
const nlohmann::json* find(const nlohmann::json& object, std::string_view key);

template <class T>
T get(const nlohmann::json& value);

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
inline constexpr bool isIntegerTarget = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// An integer read from JSON: signed, or unsigned when it is beyond the signed range of its value (or not
// negative, for numbers written with a fraction part of zero).
struct IntegerValue {
  std::int64_t signedValue = 0;
  std::uint64_t unsignedValue = 0;
  bool isUnsigned = false;

  template <class T>
  T as() const {
    return isUnsigned ? static_cast<T>(unsignedValue) : static_cast<T>(signedValue);
  }
};

// Range checks made once, outside the templates.
IntegerValue requireInteger(const nlohmann::json& value, std::int64_t minimum, std::uint64_t maximum);
double requireNumber(const nlohmann::json& value);
[[noreturn]] void failBeyondDouble(double number);
std::string describeEnumCases(const std::vector<std::string>& raws);
[[noreturn]] void failForeign(const char* what);

template <class T>
T toInteger(const nlohmann::json& value) {
  return requireInteger(value, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                        static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      .template as<T>();
}

template <class E>
E toEnum(const nlohmann::json& value) {
  using Raw = RawValueType<E>;
  Raw raw = get<Raw>(value);
  if (auto result = fromRawValue<E>(raw)) return *result;
  std::vector<std::string> raws;
  for (const auto& [candidate, caseRaw] : EnumTraits<E>::cases) {
    (void)candidate;
    raws.push_back(nlohmann::json(RawValueType<E>(caseRaw)).dump());
  }
  fail(JSONError::Code::unknownValue, "expected one of " + describeEnumCases(raws) + ", found " + value.dump());
}

}  // namespace detail

// The value as a `T`, strictly: `bool` only from a Boolean; integer types only from integral numbers in
// their range; floating types from any number; `std::string` only from a string; `Number`, `std::any`,
// `AnyDictionary`; `std::optional<U>` (null gives none); `std::vector<U>` from an array and
// `std::map<std::string, U>` from an object, element by element; an enumeration with raw values from one
// of its raw values; `nlohmann::json` as it is; any other type through its `from_json`, with nlohmann's
// errors turned into `JSONError`.
template <class T>
T get(const nlohmann::json& value) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    return value;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) fail(JSONError::Code::typeMismatch, "expected a Boolean, found " + kindName(value));
    return value.get<bool>();
  } else if constexpr (detail::isIntegerTarget<T>) {
    return detail::toInteger<T>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    double number = detail::requireNumber(value);
    if constexpr (!std::is_same_v<T, double>) {
      if (number > static_cast<double>(std::numeric_limits<T>::max()) ||
          number < static_cast<double>(std::numeric_limits<T>::lowest())) {
        fail(JSONError::Code::valueOutOfRange, "number " + value.dump() + " is out of range");
      }
    }
    return static_cast<T>(number);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) fail(JSONError::Code::typeMismatch, "expected a string, found " + kindName(value));
    return value.get<std::string>();
  } else if constexpr (std::is_same_v<T, Number>) {
    if (value.is_boolean()) return Number(value.get<bool>());
    if (value.is_number_unsigned()) return Number(value.get<std::uint64_t>());
    if (value.is_number_integer()) return Number(value.get<std::int64_t>());
    if (value.is_number_float()) return Number(detail::requireNumber(value));
    fail(JSONError::Code::typeMismatch, "expected a number or a Boolean, found " + kindName(value));
  } else if constexpr (std::is_same_v<T, std::any>) {
    return toAny(value);
  } else if constexpr (std::is_same_v<T, AnyDictionary>) {
    return toAnyDictionary(value);
  } else if constexpr (detail::IsOptional<T>::value) {
    if (value.is_null()) return std::nullopt;
    return T(get<typename T::value_type>(value));
  } else if constexpr (detail::IsVector<T>::value) {
    if (!value.is_array()) fail(JSONError::Code::typeMismatch, "expected an array, found " + kindName(value));
    T result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      PathScope scope(i);
      result.push_back(get<typename T::value_type>(value[i]));
    }
    return result;
  } else if constexpr (detail::IsStringMap<T>::value) {
    if (!value.is_object()) fail(JSONError::Code::typeMismatch, "expected an object, found " + kindName(value));
    T result;
    for (const auto& [key, member] : value.items()) {
      PathScope scope(key);
      result.emplace(key, get<typename T::mapped_type>(member));
    }
    return result;
  } else if constexpr (RawRepresentableEnum<T>) {
    return detail::toEnum<T>(value);
  } else {
    try {
      return value.get<T>();
    } catch (const nlohmann::json::exception& error) {
      detail::failForeign(error.what());
    }
  }
}

// The member `key` of `object` as a `T`; throws when the key is absent (null is present: it converts to
// a `std::optional` as none and fails for other types).
template <class T>
T get(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json& member = require(object, key);
  PathScope scope(key);
  return get<T>(member);
}

// The member `key` of `object` as a `T`, or none when the key is absent or null.
template <class T>
std::optional<T> getIfPresent(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* member = find(object, key);
  if (member == nullptr || member->is_null()) return std::nullopt;
  PathScope scope(key);
  return get<T>(*member);
}

inline std::string requireString(const nlohmann::json& object, std::string_view key) {
  return get<std::string>(object, key);
}
inline std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key) {
  return getIfPresent<std::string>(object, key);
}
inline bool requireBool(const nlohmann::json& object, std::string_view key) { return get<bool>(object, key); }
inline std::optional<bool> optionalBool(const nlohmann::json& object, std::string_view key) {
  return getIfPresent<bool>(object, key);
}
template <class T = int>
requires detail::isIntegerTarget<T> T requireInt(const nlohmann::json& object, std::string_view key) {
  return get<T>(object, key);
}
template <class T = int>
requires detail::isIntegerTarget<T> std::optional<T> optionalInt(const nlohmann::json& object, std::string_view key) {
  return getIfPresent<T>(object, key);
}
inline double requireDouble(const nlohmann::json& object, std::string_view key) { return get<double>(object, key); }
inline std::optional<double> optionalDouble(const nlohmann::json& object, std::string_view key) {
  return getIfPresent<double>(object, key);
}
// The member as an object or an array, checked and not copied.
const nlohmann::json& requireObject(const nlohmann::json& object, std::string_view key);
const nlohmann::json* optionalObject(const nlohmann::json& object, std::string_view key);
const nlohmann::json& requireArray(const nlohmann::json& object, std::string_view key);
const nlohmann::json* optionalArray(const nlohmann::json& object, std::string_view key);

// Writes `value` under `key` when it is present and leaves the key out otherwise.
template <class T>
void putIfPresent(nlohmann::json& object, std::string_view key, const std::optional<T>& value) {
  if (value) object[std::string(key)] = *value;
}

}  // namespace json

}  // namespace foundation

// An enumeration with raw values reads and writes as its raw value (`nlohmann::json j = Shield::web;`
// gives "web"), strictly: an unknown raw value throws `JSONError`.
template <foundation::RawRepresentableEnum E>
struct nlohmann::adl_serializer<E, void> {
  static void to_json(nlohmann::json& j, E value) { j = foundation::rawValue(value); }
  static void from_json(const nlohmann::json& j, E& value) { value = foundation::json::get<E>(j); }
};
