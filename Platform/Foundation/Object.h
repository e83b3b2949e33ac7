#pragma once

namespace foundation {

// Root of every class whose conformance to an interface is checked at run time: lookups cast with
// `std::dynamic_pointer_cast`, which also crosses between sibling interfaces. Interfaces derive it
// virtually.
class Object {
 public:
  Object() = default;
  Object(const Object&) = default;
  Object& operator=(const Object&) = default;
  virtual ~Object() = default;
};

}  // namespace foundation
