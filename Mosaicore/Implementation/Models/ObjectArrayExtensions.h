#pragma once

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

namespace mosaicore {

// Removes the first element of `array` that is the very object `item` (by identity, not by equality);
// leaves the array unchanged when it holds no such element.
template <class T>
void remove(std::vector<std::shared_ptr<T>>& array, const std::type_identity_t<std::shared_ptr<T>>& item) {
  auto found = std::find_if(array.begin(), array.end(),
                            [&](const std::shared_ptr<T>& element) { return element.get() == item.get(); });
  if (found != array.end()) array.erase(found);
}

}  // namespace mosaicore
