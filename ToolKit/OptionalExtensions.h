#pragma once

// Assignments and tests on optional values. Assigning an optional's value only when it holds one is
// `assignIfPresent` (Operators.h). Any thread.

#include <optional>
#include <type_traits>
#include <utility>

#include "Platform/Foundation/Number.h"

namespace toolkit {

// When `variable` is absent, evaluates `value` (a callable giving an optional or a plain value) and
// assigns its result, which may itself be absent; when `variable` holds a value, `value` is not evaluated.
template <class T, class Make>
requires std::is_invocable_v<Make&>
void assignIfAbsent(std::optional<T>& variable, Make&& value) {
  if (!variable.has_value()) variable = std::forward<Make>(value)();
}

// True when `collection` is absent or empty.
template <class Collection>
bool isNilOrEmpty(const std::optional<Collection>& collection) {
  return !collection.has_value() || collection->empty();
}

// `collection` when present and not empty; absent otherwise.
template <class Collection>
std::optional<Collection> nonEmpty(const std::optional<Collection>& collection) {
  if (isNilOrEmpty(collection)) return std::nullopt;
  return collection;
}

// The Boolean as a number, absent when absent.
inline std::optional<foundation::Number> asNSNumber(std::optional<bool> value) {
  if (!value) return std::nullopt;
  return foundation::Number(*value);
}

}  // namespace toolkit
