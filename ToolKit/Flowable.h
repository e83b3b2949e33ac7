#pragma once

// Scope functions: run a callback on a value and hand back the value, a changed copy of it or the
// callback's result, so that set-up reads as one expression:
//
//   auto request = toolkit::then(Request{}, [](Request& r) { r.timeout = 30; });
//   auto length = toolkit::let(name, [](const std::string& n) { return n.size(); });
//
// They are offered for the types that adopt `Flowable`: lists, dictionaries, sets, texts, integer and
// floating-point numbers, dates, the geometry types of the window system, and objects (held by
// `std::shared_ptr` to a `foundation::Object`). Another type adopts it by specialising `IsFlowable`.
// Errors thrown by a callback propagate unchanged. As thread-safe as the value and the callback.

#include <charconv>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/TypeName.h"
#include "Platform/Foundation/Values.h"

namespace appkit {
struct Point;
struct Size;
struct Rect;
}  // namespace appkit

namespace toolkit {

template <class T>
struct IsFlowable : std::bool_constant<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>> {};
template <class T, class A>
struct IsFlowable<std::vector<T, A>> : std::true_type {};
template <class K, class V, class C, class A>
struct IsFlowable<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsFlowable<std::unordered_map<K, V, H, E, A>> : std::true_type {};
template <class T, class C, class A>
struct IsFlowable<std::set<T, C, A>> : std::true_type {};
template <class T, class H, class E, class A>
struct IsFlowable<std::unordered_set<T, H, E, A>> : std::true_type {};
template <>
struct IsFlowable<std::string> : std::true_type {};
template <>
struct IsFlowable<foundation::Date> : std::true_type {};
template <>
struct IsFlowable<appkit::Point> : std::true_type {};
template <>
struct IsFlowable<appkit::Size> : std::true_type {};
template <>
struct IsFlowable<appkit::Rect> : std::true_type {};
template <class T>
requires std::is_base_of_v<foundation::Object, T>
struct IsFlowable<std::shared_ptr<T>> : std::true_type {
};

template <class T>
concept Flowable = IsFlowable<std::remove_cvref_t<T>>::value;

namespace detail {

template <class T>
struct IsObjectPointer : std::false_type {};
template <class T>
struct IsObjectPointer<std::shared_ptr<T>> : std::true_type {};

template <class T>
concept Streamable = requires(std::ostream& stream, const T& value) {
  stream << value;
};

template <class T>
std::string describe(const T& value);

// Inside collections texts are quoted.
template <class T>
std::string describeElement(const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return "\"" + value + "\"";
  } else {
    return describe(value);
  }
}

template <class Range>
std::string describeRange(const Range& range) {
  std::string text = "[";
  bool first = true;
  for (const auto& element : range) {
    if (!first) text += ", ";
    first = false;
    text += describeElement(element);
  }
  return text + "]";
}

template <class Map>
std::string describeMap(const Map& map) {
  if (map.empty()) return "[:]";
  std::string text = "[";
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) text += ", ";
    first = false;
    text += describeElement(key) + ": " + describeElement(value);
  }
  return text + "]";
}

// A value's textual description: texts as they are (quoted inside collections), numbers in their
// shortest form (a whole double keeps ".0"), lists as "[a, b]", dictionaries as "[k: v]", objects as
// their type name, anything else through its `operator<<`.
template <class T>
std::string describe(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_floating_point_v<T>) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value;
  } else if constexpr (std::is_same_v<T, foundation::Date>) {
    return describe(value.timeIntervalSince1970);
  } else if constexpr (IsObjectPointer<T>::value) {
    if (!value) return "null";
    return foundation::demangledTypeName(typeid(*value));
  } else if constexpr (requires { typename T::mapped_type; }) {
    return describeMap(value);
  } else if constexpr (requires {
                         value.begin();
                         value.end();
                       }) {
    return describeRange(value);
  } else if constexpr (Streamable<T>) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
  } else {
    return foundation::demangledTypeName(typeid(T));
  }
}

}  // namespace detail

// A copy of `value`, changed in place by `block`. For objects, `block` receives the object itself and the
// same object is returned.
template <Flowable T, class Block>
std::remove_cvref_t<T> then(T&& value, Block&& block) {
  if constexpr (detail::IsObjectPointer<std::remove_cvref_t<T>>::value) {
    std::remove_cvref_t<T> object = value;
    block(object);
    return object;
  } else {
    std::remove_cvref_t<T> copy = std::forward<T>(value);
    block(copy);
    return copy;
  }
}

// Calls `block` with `value`.
template <Flowable T, class Block>
void do_(const T& value, Block&& block) {
  block(value);
}

// Calls `block` with `value` itself, changeable in place.
template <Flowable T, class Block>
void mutate(T& value, Block&& block) {
  block(value);
}

// The result of `block` called with `value`.
template <Flowable T, class Block>
decltype(auto) let(const T& value, Block&& block) {
  return block(value);
}

// Passes "<prefix>: <description of value>" (or the description alone without a prefix) to `printer`
// and returns `value` unchanged.
template <Flowable T, class Printer>
std::remove_cvref_t<T> debug(T&& value, const std::optional<std::string>& prefix, Printer&& printer) {
  std::string text = prefix ? *prefix + ": " : std::string();
  text += detail::describe(static_cast<const std::remove_cvref_t<T>&>(value));
  printer(text);
  return std::forward<T>(value);
}

// A copy of `value`, changed in place by `block`; any type.
template <class T, class Block>
std::remove_cvref_t<T> with(T&& value, Block&& block) {
  std::remove_cvref_t<T> copy = std::forward<T>(value);
  block(copy);
  return copy;
}

// The result of `block` called with a changeable copy of `value` (the copy is dropped).
template <class T, class Block>
auto withLet(const T& value, Block&& block) {
  T copy = value;
  return block(copy);
}

// The result of `block`.
template <class Block>
decltype(auto) run(Block&& block) {
  return block();
}

}  // namespace toolkit
