#pragma once

// Key-value caches shared between modules, navigators and screens. Every write is announced with a
// process-local notification named after the cache and the key, so that readers need not know writers.

#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/AnyHashable.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Object.h"

namespace modulekit {

// What clients of a cache see: a value of any type per text key. A missing value is `std::nullopt`.
// Usable from any thread.
class DataStorageAccessProtocol : public virtual foundation::Object {
 public:
  // The value stored under `key`, or none. Waits until the cache has applied every earlier write.
  virtual std::optional<std::any> get(const std::string& key) = 0;
  // Stores `value` under `key`, or removes the key when `value` is none. Returns before the store has
  // happened; a later read from the same thread sees it.
  virtual void set(const std::string& key, std::optional<std::any> value) = 0;
  // Reads the key's value, lets `change` change it (none removes the key) and stores the result, all as
  // one step: concurrent modifications of a key are applied one after the other and lose nothing.
  // Returns before the step has run; `change` runs on the cache's own thread.
  virtual void modify(const std::string& key, std::function<void(std::optional<std::any>&)> change) = 0;

  // The value under `key` when it is a `T`, else none.
  template <class T>
  std::optional<T> value(const std::string& key) {
    auto stored = get(key);
    if (!stored) return std::nullopt;
    if (const auto* typed = std::any_cast<T>(&*stored)) return *typed;
    return std::nullopt;
  }
};

// A cache type that can be made without arguments: such types are what modules name as their local cache
// type. Adopters provide `static std::shared_ptr<T> create()`. Usable from any thread.
class DataStorageAccessConcreteProtocol : public DataStorageAccessProtocol {};

// A cache type used as a value: makes a new, empty cache.
using DataStorageType = std::function<std::shared_ptr<DataStorageAccessProtocol>()>;

// The cache type `T` as a value.
template <class T>
DataStorageType dataStorageType() {
  static_assert(std::is_base_of_v<DataStorageAccessConcreteProtocol, T>,
                "a cache type adopts DataStorageAccessConcreteProtocol");
  return [] { return std::shared_ptr<DataStorageAccessProtocol>(T::create()); };
}

// One stored value of a cache: an element type holds `data` and is made from it.
template <class E>
concept CacheItem = std::constructible_from<E, std::any> && requires(const E& item) {
  { item.data } -> std::convertible_to<const std::any&>;
};

// The user-info value of a change notification for a removed key: an `std::any` holding `nullptr`.
inline bool isNullMarker(const std::any& value) { return value.type() == typeid(std::nullptr_t); }

// The behaviour shared by every cache: a map guarded by one serial queue (reads synchronous, writes
// asynchronous) and a change notification per write, named `notificationName() + "." + key`, posted on
// the default notification centre from the cache's queue with the user info {key: new value or the null
// marker}. A cache type supplies its storage, its queue and its notification name. Usable from any
// thread; instances are owned by `std::shared_ptr`.
template <CacheItem ElementT>
class DataStorageProtocol : public DataStorageAccessConcreteProtocol,
                            public std::enable_shared_from_this<DataStorageProtocol<ElementT>> {
 public:
  using Element = ElementT;

  // The stored elements; touched only on `serialQueue()`.
  virtual std::map<std::string, Element>& dataStorage() = 0;
  // The serial queue that serialises every access to `dataStorage()`.
  virtual const std::shared_ptr<dispatch::DispatchQueue>& serialQueue() const = 0;
  // The base of the per-key notification names.
  virtual const std::string& notificationName() const = 0;

  std::optional<std::any> get(const std::string& key) override { return getDefault(key); }
  void set(const std::string& key, std::optional<std::any> value) override { setDefault(key, std::move(value)); }
  void modify(const std::string& key, std::function<void(std::optional<std::any>&)> change) override {
    modifyDefault(key, std::move(change));
  }

  // The name of the change notification of `key`.
  std::string changeNotificationName(const std::string& key) const { return notificationName() + "." + key; }

 protected:
  // A read made on the cache's own queue (for example from a change handler) runs inline.
  std::optional<std::any> getDefault(const std::string& key) {
    std::optional<std::any> result;
    serialQueue()->sync([&] {
      auto& storage = dataStorage();
      auto it = storage.find(key);
      if (it != storage.end()) result = it->second.data;
    });
    return result;
  }

  void setDefault(const std::string& key, std::optional<std::any> value) {
    auto self = this->shared_from_this();
    serialQueue()->async([self, key, value = std::move(value)]() mutable { self->store(key, std::move(value)); });
  }

  void modifyDefault(const std::string& key, std::function<void(std::optional<std::any>&)> change) {
    auto self = this->shared_from_this();
    serialQueue()->async([self, key, change = std::move(change)] {
      auto& storage = self->dataStorage();
      std::optional<std::any> value;
      if (auto it = storage.find(key); it != storage.end()) value = it->second.data;
      if (change) change(value);
      self->store(key, std::move(value));
    });
  }

  // Applies one write and announces it; runs on the cache's queue.
  void store(const std::string& key, std::optional<std::any> value) {
    auto& storage = dataStorage();
    std::any announced = value ? *value : std::any(nullptr);
    if (value) {
      storage.insert_or_assign(key, Element(std::move(*value)));
    } else {
      storage.erase(key);
    }
    foundation::UserInfo userInfo;
    userInfo.emplace(foundation::AnyHashable(key), std::move(announced));
    foundation::NotificationCenter::defaultCenter()->post(changeNotificationName(key), nullptr, std::move(userInfo));
  }
};

// Caches that can drop a chosen set of keys at once. Usable from any thread.
class DataStoragePrivateProtocol : public virtual foundation::Object {
 public:
  // Removes exactly the stored keys that `keys` names, each through the write path (so each posts its
  // change notification); keys not stored are ignored, keys not named stay. Returns before the removal.
  virtual void removeData(const std::set<std::string>& keys) = 0;
};

}  // namespace modulekit
