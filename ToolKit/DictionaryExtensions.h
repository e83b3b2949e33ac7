#pragma once

// Dictionaries: merging, and the pretty-printed JSON text of a dictionary of values of any type. Any
// thread.

#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Result.h"

namespace toolkit {

// Adds every entry of `other` to `dictionary`; on a key present in both, `other`'s value wins. Works for
// any map type with `insert_or_assign`.
template <class Map>
void join(Map& dictionary, const Map& other) {
  for (const auto& [key, value] : other) dictionary.insert_or_assign(key, value);
}

// `dictionary` merged with `other`, `other`'s value winning on shared keys.
template <class Map>
Map joined(Map dictionary, const Map& other) {
  join(dictionary, other);
  return dictionary;
}

// `dictionary` unchanged when `other` is absent, otherwise merged with it.
template <class Map>
Map joined(Map dictionary, const std::optional<Map>& other) {
  if (other) join(dictionary, *other);
  return dictionary;
}

// The dictionary as pretty-printed JSON, written as the platform's serialisation writes it: two spaces
// of indentation per level, keys in the dictionary's order, "/" escaped as "\/". With
// `removingScapeChars` every backslash is then removed from the text (also those of escaped quotes).
// Fails with the serialisation's `foundation::JSONError` when a value is not one JSON can hold (texts,
// numbers, Booleans, null, lists and dictionaries of these) or a text is not valid UTF-8.
Result<std::string, foundation::AnyError> toPrettyPrintedJSON(const foundation::AnyDictionary& dictionary,
                                                              bool removingScapeChars);

}  // namespace toolkit
