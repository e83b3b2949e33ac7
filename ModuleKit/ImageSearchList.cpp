/*
 * Keeps one process-wide list of bundle identifiers in insertion order behind a mutex; readers get
 * a copy, so they can walk it without the lock while another thread appends.
 */
#include "ModuleKit/ImageSearchList.h"

#include <algorithm>
#include <mutex>

#include "ModuleKit/Detail/ImageSearchList.h"

namespace modulekit {

namespace {

struct SearchList {
  std::mutex mutex;
  std::vector<std::string> identifiers;
};

SearchList& searchList() {
  static auto* list = new SearchList();  // never destroyed: read by image lookups at any time
  return *list;
}

}  // namespace

std::vector<std::string> imageSearchList() {
  auto& list = searchList();
  std::lock_guard lock(list.mutex);
  return list.identifiers;
}

void addToImageSearchList(const std::string& bundleIdentifier) {
  auto& list = searchList();
  std::lock_guard lock(list.mutex);
  // The search and the append share one lock, so two threads adding the same identifier cannot
  // both miss it.
  if (std::find(list.identifiers.begin(), list.identifiers.end(), bundleIdentifier) == list.identifiers.end()) {
    list.identifiers.push_back(bundleIdentifier);
  }
}

namespace detail {

void resetImageSearchList() {
  auto& list = searchList();
  std::lock_guard lock(list.mutex);
  list.identifiers.clear();
}

}  // namespace detail

}  // namespace modulekit
