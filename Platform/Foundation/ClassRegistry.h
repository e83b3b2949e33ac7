#pragma once

// The process-wide registry of classes by name: how plug-in bundles and the application make their
// classes known so that the host can create them from a name read in a manifest.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "Platform/Foundation/Object.h"

namespace foundation {

// One registered class: its name, a no-argument factory, and the answer to "does it adopt interface P?"
// given before any instance exists. Immutable; usable from any thread.
class ClassInfo {
 public:
  using Factory = std::function<std::shared_ptr<Object>()>;
  // Throws a null `T*`, so that a `catch (P*)` clause can decide whether `T` converts to `P*`.
  using NullThrower = void (*)();

  ClassInfo(std::string name, Factory factory, NullThrower thrower)
      : name_(std::move(name)), factory_(std::move(factory)), thrower_(thrower) {}

  // The registered name, usually "<Module>.<Class>".
  const std::string& name() const { return name_; }
  // The name without its module prefix: the part after the last ".".
  std::string typeName() const;

  // True when the class derives `P` publicly and unambiguously. The language's own conversion rules
  // answer it, from the class's type alone.
  template <class P>
  bool adopts() const {
    try {
      thrower_();
    } catch (P*) {
      return true;
    } catch (...) {
      return false;
    }
    return false;
  }

  // A new instance made with the class's no-argument constructor.
  std::shared_ptr<Object> createInstance() const { return factory_(); }

 private:
  std::string name_;
  Factory factory_;
  NullThrower thrower_;
};

// Maps class names to registered classes. A plug-in registers its classes from its entry function; the
// application registers its own principal class before the host starts. Usable from any thread.
class ClassRegistry {
 public:
  // The one registry of the process, shared by the application and every plug-in.
  static ClassRegistry& shared();

  ClassRegistry() = default;
  ClassRegistry(const ClassRegistry&) = delete;
  ClassRegistry& operator=(const ClassRegistry&) = delete;

  // Registers `T` under `name`, replacing a class registered earlier under the same name. `T` derives
  // `Object` and has a public no-argument constructor.
  template <class T>
  std::shared_ptr<const ClassInfo> registerClass(std::string name) {
    static_assert(std::is_base_of_v<Object, T>, "registered classes derive foundation::Object");
    static_assert(std::is_default_constructible_v<T>, "registered classes have a no-argument constructor");
    auto info = std::make_shared<const ClassInfo>(
        std::move(name), [] { return std::shared_ptr<Object>(std::make_shared<T>()); },
        [] { throw static_cast<T*>(nullptr); });
    add(info);
    return info;
  }

  // Registers a class described by hand.
  void add(std::shared_ptr<const ClassInfo> info);
  // The class registered under exactly `name`, or null.
  std::shared_ptr<const ClassInfo> classNamed(const std::string& name) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const ClassInfo>> classes_;
};

}  // namespace foundation
