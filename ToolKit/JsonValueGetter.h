#pragma once

// A dotted-path query over decoded JSON (values of any type as the JSON layer makes them: objects as
// `AnyDictionary`, arrays as `std::vector<std::any>`).
//
//   JsonValueGetter ids("items.*.id");
//   std::vector<std::any> found = ids.get(document);       // every value the path reaches
//   std::vector<int> numbers = ids.get<int>(document);      // those that are (or decode to) an int
//
// A part names a key of a dictionary; "*" stands for every value of a dictionary or every element of an
// array. An array met by a named part is transparent: the part applies to each of its elements. Values
// come in the order of a depth-first walk, a dictionary's values in its own (key) order.

#include <any>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/Values.h"

namespace toolkit {

// Walks a query's path through decoded JSON. Immutable once made: usable from any thread.
class JsonValueGetter {
 public:
  // Splits the query at every "."; empty parts are dropped ("a..b" is "a" then "b"; "" has no parts and
  // reaches the whole dictionary).
  explicit JsonValueGetter(std::string_view forQuery);

  const std::vector<std::string>& querySplit() const { return querySplit_; }

  // Every value the query reaches, in walk order.
  std::vector<std::any> get(const foundation::AnyDictionary& from) const;

  // The reached values that are a `T`, or that decode to one: a number converts to an arithmetic `T` when
  // it fits exactly (integers only from integral numbers, `bool` only from a Boolean); a dictionary
  // decodes to `T` through its JSON form and `T`'s `from_json`. Values that do not are left out.
  template <class T>
  std::vector<T> get(const foundation::AnyDictionary& from) const {
    std::vector<T> decoded;
    for (const std::any& value : get(from)) {
      if (const T* same = std::any_cast<T>(&value)) {
        decoded.push_back(*same);
      } else if (std::any_cast<foundation::AnyDictionary>(&value) != nullptr ||
                 (std::is_arithmetic_v<T> && std::any_cast<foundation::Number>(&value) != nullptr)) {
        try {
          decoded.push_back(foundation::json::get<T>(foundation::toJSON(value)));
        } catch (const std::exception&) {
          // Not a `T`: left out.
        }
      }
    }
    return decoded;
  }

 private:
  std::vector<std::string> querySplit_;
};

}  // namespace toolkit
