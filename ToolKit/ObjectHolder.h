#pragma once

// A disposable box for one object: state that a chain of callbacks shares (an outcome kept while a
// predicate runs) and that must be dropped on demand.

#include <optional>
#include <type_traits>
#include <utility>

#include "ToolKit/EventsAndObservers.h"
#include "ToolKit/Result.h"

namespace toolkit {

// Holds at most one `T`, which can be replaced, read and dropped any number of times. It takes no lock:
// one thread uses it at a time (callbacks that hand it on from one thread to the next order their uses).
template <class T>
class ObjectHolder : public Disposable {
 public:
  // The held object's optional type: `std::optional<T>`, or the pointer itself for an object type.
  using Held = detail::OptionalOf<T>;

  ObjectHolder() = default;
  explicit ObjectHolder(T object) : object_(std::move(object)) {}

  // Replaces the held object.
  void hold(T object) {
    if constexpr (std::is_same_v<Held, T>) {
      object_ = std::move(object);
    } else {
      object_.emplace(std::move(object));
    }
  }
  // The held object, or none; the reference stays valid until the next `hold` or `dispose`.
  const Held& get() const noexcept { return object_; }
  // Drops the held object; the holder stays usable.
  void dispose() override { object_.reset(); }

 private:
  Held object_{};
};

}  // namespace toolkit
