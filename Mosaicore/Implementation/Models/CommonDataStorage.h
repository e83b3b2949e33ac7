#pragma once

// A key-value cache that a module owns for itself, beside the process-wide shared data cache: the same
// kind of object (a dictionary guarded by a private serial queue, a change notification per key), but
// named after the module that owns it, so that each module's cache has its own queue label and its own
// notification names.
//
//   struct ScanningModule {
//     static std::string moduleIdentifier() { return "Scanning"; }
//   };
//   auto cache = mosaicore::CommonDataStorage<ScanningModule>::create();
//   cache->set("lastScan", std::any(date));   // posts "Scanning.DataStorageDidChangeNotificationName.lastScan"
//
// A module that names `modulekit::dataStorageType<CommonDataStorage<M>>()` as its local cache type gets
// one made for it by the module host.

#include <any>
#include <concepts>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ModuleKit/DataStorage.h"
#include "Platform/Dispatch/Dispatch.h"

namespace mosaicore {

// The identity of a cache's owning module: `static std::string moduleIdentifier()`, and optionally
// `static std::string notificationName()`, the base of the cache's change notifications (by default the
// module identifier followed by ".DataStorageDidChangeNotificationName").
template <class T>
concept ModuleIdentifiers = requires {
  { T::moduleIdentifier() } -> std::convertible_to<std::string>;
};

// The base name of the change notifications of the caches of `T`.
template <ModuleIdentifiers T>
std::string moduleNotificationName() {
  if constexpr (requires {
                  { T::notificationName() } -> std::convertible_to<std::string>;
                }) {
    return std::string(T::notificationName());
  } else {
    return std::string(T::moduleIdentifier()) + ".DataStorageDidChangeNotificationName";
  }
}

// One value of a module's cache. Plain value; touched only on the cache's queue.
struct CommonDataStorageCacheData {
  // Holds `data` (made a `std::any` when it is not one). The constraint leaves copies and moves to their
  // own constructors without asking whether this type converts to `std::any`, which it is being defined
  // to hold.
  // NOLINTBEGIN(bugprone-forwarding-reference-overload)
  template <class Data>
  requires(!std::is_same_v<std::remove_cvref_t<Data>, CommonDataStorageCacheData> &&
           std::is_constructible_v<std::any, Data&&>) explicit CommonDataStorageCacheData(Data&& data)
      : data(std::forward<Data>(data)) {}
  // NOLINTEND(bugprone-forwarding-reference-overload)
  std::any data;
};

// The cache of the module that `T` names, with the shared behaviour of every cache (reads synchronous on
// the cache's serial queue, and answered inline from code already running there; writes asynchronous;
// `modify` one step on the queue; the change of key k posted from the queue as `notificationName() + "."
// + k` with the user info {k: new value, or the null marker for a removal}). Every instance has a queue
// of its own, labelled "com.ko." + module identifier + ".dataCache". Usable from any thread.
template <ModuleIdentifiers T>
class CommonDataStorage : public modulekit::DataStorageProtocol<CommonDataStorageCacheData> {
 public:
  using CacheData = CommonDataStorageCacheData;

  // A new, empty cache.
  static std::shared_ptr<CommonDataStorage> create() {
    return std::shared_ptr<CommonDataStorage>(new CommonDataStorage());
  }

  // The name under which a change of `key` is posted.
  static std::string DataStorageNotification(const std::string& key) { return moduleNotificationName<T>() + "." + key; }

  std::map<std::string, CacheData>& dataStorage() override { return dataStorage_; }
  const std::shared_ptr<dispatch::DispatchQueue>& serialQueue() const override { return serialQueue_; }
  const std::string& notificationName() const override { return notificationName_; }

 protected:
  CommonDataStorage()
      : serialQueue_(dispatch::DispatchQueue::create("com.ko." + std::string(T::moduleIdentifier()) + ".dataCache",
                                                     dispatch::QoS::unspecified)),
        notificationName_(moduleNotificationName<T>()) {}

 private:
  std::map<std::string, CacheData> dataStorage_;
  std::shared_ptr<dispatch::DispatchQueue> serialQueue_;
  std::string notificationName_;
};

}  // namespace mosaicore
