#pragma once

// How the back end sees the parameter objects the host hands it: by member name, through the object
// runtime. A parameter class lists its members once (`RuntimeProperty`), and `RuntimeVisible` answers
// `valueForKey`, `setValueForKey` and `respondsToSelector` from that list by calling the class's own
// getters and setters, so that a subclass that overrides one is what the runtime sees.
//
// Boxed forms: none is an empty `std::any`; a number or switch is a `foundation::Number`; an object is a
// `std::shared_ptr<foundation::Object>`; a list of objects is a `std::vector` of those; a set of strings
// is a `std::set<std::string>`; a date is a `foundation::Date`; text is a `std::string`.

#include <any>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"
#include "Platform/KOAPI/KOAPIErrors.h"

namespace koapi {

// An object whose members the back end reads (and a host may write) by name. Thread rules are those of
// the adopting class.
class KOAPIRuntimeObject : public virtual foundation::Object {
 public:
  // The names of the members, in declaration order.
  virtual std::vector<std::string_view> runtimeMemberNames() const = 0;
  // The member's boxed value (empty for none). Throws an `NSError` of `KOAPIErrorDomain` with
  // `invalidArgument` for a name that is not a member.
  virtual std::any valueForKey(std::string_view key) const = 0;
  // Sets the member from its boxed form. Throws like `valueForKey` for an unknown name or a read-only
  // member, and for a value of the wrong kind (an object of another protocol included) or none for a
  // member that cannot be none.
  virtual void setValueForKey(std::string_view key, const std::any& value) = 0;

  // True for a member the runtime may read but not set; such a member has no setter selector.
  virtual bool isReadOnlyMember(std::string_view) const { return false; }

  // True for a member's getter ("enabled") or, unless it is read-only, its setter ("setEnabled:").
  bool respondsToSelector(std::string_view selector) const {
    for (std::string_view name : runtimeMemberNames()) {
      if (selector == name || (selector == setterSelector(name) && !isReadOnlyMember(name))) return true;
    }
    return false;
  }

  // The runtime name of a member's setter: "set", the name with a capital first letter, and ":".
  static std::string setterSelector(std::string_view member) {
    std::string selector = "set";
    selector += member;
    if (selector.size() > 3 && selector[3] >= 'a' && selector[3] <= 'z') selector[3] = char(selector[3] - 'a' + 'A');
    selector += ':';
    return selector;
  }
};

namespace runtime {

[[noreturn]] inline void invalidValue(std::string_view key) {
  throw makeKOAPIError(KOAPIErrorCodes::invalidArgument, "Invalid value for member " + std::string(key));
}

template <class T>
struct Boxing;

// A value member boxes as itself.
template <class T>
struct PlainBoxing {
  static std::any box(const T& value) { return value; }
  static T unbox(const std::any& boxed, std::string_view key) {
    if (const T* value = std::any_cast<T>(&boxed)) return *value;
    invalidValue(key);
  }
};
template <>
struct Boxing<foundation::Number> : PlainBoxing<foundation::Number> {};
template <>
struct Boxing<std::string> : PlainBoxing<std::string> {};
template <>
struct Boxing<std::set<std::string>> : PlainBoxing<std::set<std::string>> {};
template <>
struct Boxing<foundation::Date> : PlainBoxing<foundation::Date> {};
template <>
struct Boxing<std::vector<std::string>> : PlainBoxing<std::vector<std::string>> {};

// An optional value: none is an empty box.
template <class T>
struct Boxing<std::optional<T>> {
  static std::any box(const std::optional<T>& value) { return value ? Boxing<T>::box(*value) : std::any(); }
  static std::optional<T> unbox(const std::any& boxed, std::string_view key) {
    if (!boxed.has_value()) return std::nullopt;
    return Boxing<T>::unbox(boxed, key);
  }
};

// An object of protocol `P` (null for none).
template <class P>
struct Boxing<std::shared_ptr<P>> {
  static std::any box(const std::shared_ptr<P>& object) {
    return object ? std::any(std::shared_ptr<foundation::Object>(object)) : std::any();
  }
  static std::shared_ptr<P> unbox(const std::any& boxed, std::string_view key) {
    if (!boxed.has_value()) return nullptr;
    const auto* object = std::any_cast<std::shared_ptr<foundation::Object>>(&boxed);
    if (object == nullptr) invalidValue(key);
    if (!*object) return nullptr;
    auto typed = std::dynamic_pointer_cast<P>(*object);
    if (!typed) invalidValue(key);
    return typed;
  }
};

// A list of objects of protocol `P`.
template <class P>
struct Boxing<std::vector<std::shared_ptr<P>>> {
  static std::any box(const std::vector<std::shared_ptr<P>>& list) {
    std::vector<std::shared_ptr<foundation::Object>> boxed(list.begin(), list.end());
    return boxed;
  }
  static std::vector<std::shared_ptr<P>> unbox(const std::any& boxed, std::string_view key) {
    const auto* list = std::any_cast<std::vector<std::shared_ptr<foundation::Object>>>(&boxed);
    if (list == nullptr) invalidValue(key);
    std::vector<std::shared_ptr<P>> typed;
    typed.reserve(list->size());
    for (const auto& element : *list) {
      auto item = std::dynamic_pointer_cast<P>(element);
      if (!item) invalidValue(key);
      typed.push_back(std::move(item));
    }
    return typed;
  }
};

}  // namespace runtime

// One member of `Self` as the runtime sees it; a read-only member has no `set`.
template <class Self>
struct RuntimeProperty {
  std::string_view name;
  std::any (*get)(const Self&);
  void (*set)(Self&, const std::any&);
};

// The entry of one member: `Getter` and `Setter` are the class's own member functions.
template <class Self, class T, auto Getter, auto Setter>
constexpr RuntimeProperty<Self> runtimeProperty(std::string_view name) {
  return RuntimeProperty<Self>{name, [](const Self& self) { return runtime::Boxing<T>::box((self.*Getter)()); },
                               [](Self& self, const std::any& boxed) {
                                 // The name is not at hand here; the caller's key travels in the error instead.
                                 (self.*Setter)(runtime::Boxing<T>::unbox(boxed, "value"));
                               }};
}

// The entry of a read-only member: `Getter` is the class's own member function.
template <class Self, class T, auto Getter>
constexpr RuntimeProperty<Self> runtimeReadOnlyProperty(std::string_view name) {
  return RuntimeProperty<Self>{name, [](const Self& self) { return runtime::Boxing<T>::box((self.*Getter)()); },
                               nullptr};
}

// The runtime side of a parameter class `Self`, which provides `static std::span<const
// RuntimeProperty<Self>> runtimeProperties()`. Thread rules are those of `Self`.
template <class Self>
class RuntimeVisible : public virtual KOAPIRuntimeObject {
 public:
  std::vector<std::string_view> runtimeMemberNames() const override {
    std::vector<std::string_view> names;
    for (const auto& property : Self::runtimeProperties()) names.push_back(property.name);
    return names;
  }
  std::any valueForKey(std::string_view key) const override { return find(key).get(dynamic_cast<const Self&>(*this)); }
  bool isReadOnlyMember(std::string_view key) const override {
    for (const auto& property : Self::runtimeProperties()) {
      if (property.name == key) return property.set == nullptr;
    }
    return false;
  }
  void setValueForKey(std::string_view key, const std::any& value) override {
    const RuntimeProperty<Self>& property = find(key);
    if (property.set == nullptr)
      throw makeKOAPIError(KOAPIErrorCodes::invalidArgument, "Read-only member " + std::string(key));
    try {
      property.set(dynamic_cast<Self&>(*this), value);
    } catch (const foundation::NSError&) {
      runtime::invalidValue(key);
    }
  }

 private:
  static const RuntimeProperty<Self>& find(std::string_view key) {
    for (const auto& property : Self::runtimeProperties()) {
      if (property.name == key) return property;
    }
    throw makeKOAPIError(KOAPIErrorCodes::invalidArgument, "No member " + std::string(key));
  }
};

}  // namespace koapi
