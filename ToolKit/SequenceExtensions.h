#pragma once

// Sums, counts, key-based sorting and the difference of two lists. Pure functions of their arguments;
// errors thrown by callbacks propagate unchanged. Any thread.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <list>
#include <type_traits>
#include <utility>
#include <vector>

namespace toolkit {

// The sum of `key` (a member pointer or any projection) over the elements, from the value type's zero, in
// element order.
template <class Sequence, class Key>
auto sum(const Sequence& sequence, Key key) {
  using Value = std::decay_t<std::invoke_result_t<Key&, const typename Sequence::value_type&>>;
  Value total{};
  for (const auto& element : sequence) total = total + std::invoke(key, element);
  return total;
}

// The sum of the elements, from zero.
template <class Sequence>
auto sum(const Sequence& sequence) {
  typename Sequence::value_type total{};
  for (const auto& element : sequence) total = total + element;
  return total;
}

// The number of elements for which `where_` holds.
template <class Sequence, class Predicate>
std::size_t count(const Sequence& sequence, Predicate where_) {
  std::size_t found = 0;
  for (const auto& element : sequence) {
    if (where_(element)) ++found;
  }
  return found;
}

// The elements sorted so that `using_(key of a, key of b)` holds when a comes first (a stable sort).
template <class Sequence, class Key, class Compare>
std::vector<typename Sequence::value_type> sorted(const Sequence& sequence, Key by, Compare using_) {
  std::vector<typename Sequence::value_type> result(std::begin(sequence), std::end(sequence));
  std::stable_sort(result.begin(), result.end(),
                   [&](const auto& a, const auto& b) { return using_(std::invoke(by, a), std::invoke(by, b)); });
  return result;
}

// What changed from `oldData` to `newData`.
template <class T>
struct ArrayDifference {
  std::vector<T> removed;  // old elements that matched nothing, in their old order
  std::vector<T> kept;     // old elements that matched a new one, in the order of the new list
  std::vector<T> added;    // new elements that matched nothing, in their order
  friend bool operator==(const ArrayDifference&, const ArrayDifference&) = default;
};

// Each new element takes the first old element still unmatched for which `comparator(old, new)` holds;
// so duplicates pair up one by one.
template <class T, class Compare>
ArrayDifference<T> diffArrays(const std::vector<T>& oldData, const std::vector<T>& newData, Compare comparator) {
  std::list<T> unmatched(oldData.begin(), oldData.end());
  ArrayDifference<T> difference;
  for (const T& element : newData) {
    auto match = std::find_if(unmatched.begin(), unmatched.end(),
                              [&](const T& old) { return comparator(old, element); });
    if (match == unmatched.end()) {
      difference.added.push_back(element);
    } else {
      difference.kept.push_back(std::move(*match));
      unmatched.erase(match);
    }
  }
  difference.removed.assign(std::make_move_iterator(unmatched.begin()), std::make_move_iterator(unmatched.end()));
  return difference;
}

template <class T>
ArrayDifference<T> diffArrays(const std::vector<T>& oldData, const std::vector<T>& newData) {
  return diffArrays(oldData, newData, std::equal_to<>());
}

}  // namespace toolkit
