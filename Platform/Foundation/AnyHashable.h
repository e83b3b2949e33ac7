#pragma once

// A hashable value of any type, usable as a key of ordered and unordered maps; and the user-info
// dictionary of notifications, which some notifications key by enumeration values rather than text.

#include <any>
#include <compare>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>

namespace foundation {

// Holds one value of a type that has `==`, `<` and `std::hash`. Two keys are equal when they hold values
// of the same type that compare equal; keys of different types order by type, then by value.
// Text given as `const char*` or `std::string_view` is held as `std::string`.
class AnyHashable {
 public:
  // Text given as a character pointer goes to the `const char*` form, so that it is held as text and not
  // as a pointer.
  template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, AnyHashable> &&
                                              !std::is_convertible_v<T, const char*>>>
  AnyHashable(T&& value);  // NOLINT(google-explicit-constructor): keys convert implicitly, as in `{"key", v}`
  AnyHashable(const char* text) : AnyHashable(std::string(text)) {}       // NOLINT
  AnyHashable(std::string_view text) : AnyHashable(std::string(text)) {}  // NOLINT

  // The held value as `T`, or null when it holds another type.
  template <class T>
  const T* as() const;
  std::type_index type() const { return box_->type(); }
  std::size_t hash() const { return box_->hash(); }

  friend bool operator==(const AnyHashable& a, const AnyHashable& b);
  friend bool operator<(const AnyHashable& a, const AnyHashable& b);

 private:
  struct Box {
    virtual ~Box() = default;
    virtual std::type_index type() const = 0;
    virtual std::size_t hash() const = 0;
    virtual bool equals(const Box& other) const = 0;  // other has the same type
    virtual bool less(const Box& other) const = 0;    // other has the same type
  };
  template <class T>
  struct TypedBox final : Box {
    explicit TypedBox(T v) : value(std::move(v)) {}
    std::type_index type() const override { return typeid(T); }
    std::size_t hash() const override { return std::hash<T>{}(value); }
    bool equals(const Box& other) const override { return value == static_cast<const TypedBox&>(other).value; }
    bool less(const Box& other) const override { return value < static_cast<const TypedBox&>(other).value; }
    T value;
  };
  std::shared_ptr<const Box> box_;
};

template <class T, class>
AnyHashable::AnyHashable(T&& value) : box_(std::make_shared<TypedBox<std::decay_t<T>>>(std::forward<T>(value))) {}

template <class T>
const T* AnyHashable::as() const {
  if (box_->type() != std::type_index(typeid(T))) return nullptr;
  return &static_cast<const TypedBox<T>&>(*box_).value;
}

inline bool operator==(const AnyHashable& a, const AnyHashable& b) {
  return a.box_->type() == b.box_->type() && a.box_->equals(*b.box_);
}

inline bool operator<(const AnyHashable& a, const AnyHashable& b) {
  if (a.box_->type() != b.box_->type()) return a.box_->type() < b.box_->type();
  return a.box_->less(*b.box_);
}

// The user info of a notification.
using UserInfo = std::map<AnyHashable, std::any>;

}  // namespace foundation

template <>
struct std::hash<foundation::AnyHashable> {
  std::size_t operator()(const foundation::AnyHashable& key) const { return key.hash(); }
};
