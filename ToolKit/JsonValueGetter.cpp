#include "ToolKit/JsonValueGetter.h"

#include <cstddef>
#include <utility>

namespace toolkit {

namespace {

// One node still to visit: the value and the index of the next query part. The walk keeps its own stack
// so that deeply nested arrays cannot exhaust the thread's.
struct Visit {
  const std::any* node;
  std::size_t part;
};

void pushDictionary(const foundation::AnyDictionary& dictionary, const std::string& part, std::size_t next,
                    std::vector<Visit>& stack) {
  if (part == "*") {
    // Reversed onto the stack, so that they are visited in the dictionary's order.
    for (auto it = dictionary.rbegin(); it != dictionary.rend(); ++it) stack.push_back({&it->second, next});
  } else if (auto found = dictionary.find(part); found != dictionary.end()) {
    stack.push_back({&found->second, next});
  }
}

}  // namespace

JsonValueGetter::JsonValueGetter(std::string_view forQuery) {
  std::size_t start = 0;
  while (start <= forQuery.size()) {
    std::size_t end = forQuery.find('.', start);
    if (end == std::string_view::npos) end = forQuery.size();
    if (end > start) querySplit_.emplace_back(forQuery.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::any> JsonValueGetter::get(const foundation::AnyDictionary& from) const {
  std::vector<std::any> results;
  if (querySplit_.empty()) {
    results.emplace_back(from);
    return results;
  }
  std::vector<Visit> stack;
  pushDictionary(from, querySplit_[0], 1, stack);
  while (!stack.empty()) {
    const Visit visit = stack.back();
    stack.pop_back();
    if (visit.part == querySplit_.size()) {
      results.push_back(*visit.node);
      continue;
    }
    const std::string& part = querySplit_[visit.part];
    if (const auto* dictionary = std::any_cast<foundation::AnyDictionary>(visit.node)) {
      pushDictionary(*dictionary, part, visit.part + 1, stack);
    } else if (const auto* array = std::any_cast<std::vector<std::any>>(visit.node)) {
      // "*" consumes the part; a named part passes through the array to each element.
      const std::size_t next = part == "*" ? visit.part + 1 : visit.part;
      for (auto it = array->rbegin(); it != array->rend(); ++it) stack.push_back({&*it, next});
    }
    // A scalar reached before the end of the query yields nothing.
  }
  return results;
}

}  // namespace toolkit
