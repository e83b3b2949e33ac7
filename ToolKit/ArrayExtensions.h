#pragma once

// Operations on lists: filtering against a set, bounds-safe access, building from a callback, splitting
// into buckets and extending to a length. Pure functions of their arguments; any thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Foundation/FatalError.h"

namespace toolkit {

namespace detail {

// Stops the process when a count that must not be negative is negative.
inline void requireNonNegativeCount(std::ptrdiff_t count, const char* operation) {
  if (count < 0)
    foundation::fatalError(std::string(operation) + ": the count must not be negative, found " + std::to_string(count));
}

}  // namespace detail

// The elements of `list` that are not in `notIn` (any set with `contains`), in their order.
template <class T, class Set>
std::vector<T> filter(const std::vector<T>& list, const Set& notIn) {
  std::vector<T> result;
  for (const T& element : list) {
    if (!notIn.contains(element)) result.push_back(element);
  }
  return result;
}

// The elements of `list` whose value at `item` (a member pointer or any projection) is not in `notIn`.
template <class T, class Set, class Projection>
std::vector<T> filter(const std::vector<T>& list, const Set& notIn, Projection item) {
  std::vector<T> result;
  for (const T& element : list) {
    if (!notIn.contains(std::invoke(item, element))) result.push_back(element);
  }
  return result;
}

// The element at `index` when 0 <= index < size, otherwise none.
template <class T>
std::optional<T> safe(const std::vector<T>& list, std::ptrdiff_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return std::nullopt;
  return list[static_cast<std::size_t>(index)];
}

// The list element(0) ... element(count - 1). An exception thrown by `element` propagates and the
// elements made so far are dropped. A negative count stops the process.
template <class Make>
auto makeArray(std::ptrdiff_t count, Make element)
    -> std::vector<std::decay_t<std::invoke_result_t<Make&, std::ptrdiff_t>>> {
  detail::requireNonNegativeCount(count, "makeArray");
  std::vector<std::decay_t<std::invoke_result_t<Make&, std::ptrdiff_t>>> result;
  result.reserve(static_cast<std::size_t>(count));
  for (std::ptrdiff_t index = 0; index < count; ++index) result.push_back(element(index));
  return result;
}

// `to` lists: each element goes to the list `by(element)` names when that is present and in [0, to), and
// is dropped otherwise. A negative `to` stops the process.
template <class T, class Bucket>
std::vector<std::vector<T>> split(const std::vector<T>& list, std::ptrdiff_t to, Bucket by) {
  detail::requireNonNegativeCount(to, "split");
  std::vector<std::vector<T>> buckets(static_cast<std::size_t>(to));
  for (const T& element : list) {
    std::optional<std::ptrdiff_t> index = by(element);
    if (index && *index >= 0 && *index < to) buckets[static_cast<std::size_t>(*index)].push_back(element);
  }
  return buckets;
}

// The elements for which `by` holds, then the others, each in list order.
template <class T, class Predicate>
std::pair<std::vector<T>, std::vector<T>> split(const std::vector<T>& list, Predicate by) {
  auto buckets = split(list, 2, [&](const T& element) -> std::optional<std::ptrdiff_t> { return by(element) ? 0 : 1; });
  return {std::move(buckets[0]), std::move(buckets[1])};
}

// `list` when it has at least `toLength` elements, otherwise `list` followed by as many results of
// `using_()` as make up the length (one call per element added).
template <class T, class Make>
std::vector<T> padded(const std::vector<T>& list, std::ptrdiff_t toLength, Make using_) {
  std::vector<T> result = list;
  while (static_cast<std::ptrdiff_t>(result.size()) < toLength) result.push_back(using_());
  return result;
}

}  // namespace toolkit
