#pragma once

#include <any>
#include <concepts>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "ModuleKit/DataStorage.h"

namespace modulekit {

// One value of the shared cache. Plain value; touched only on the cache's queue.
struct SharedDataStorageCacheData {
  // Takes exactly a std::any: a plain std::any parameter would make the copy constructor's overload
  // resolution ask whether std::any is constructible from this type, while the type is being completed.
  template <std::same_as<std::any> Any>
  explicit SharedDataStorageCacheData(Any data) : data(std::move(data)) {}
  std::any data;
};

// The name under which observers follow one key of the shared cache:
// "SharedDataStorageDidChangeNotification." + key.
std::string sharedDataStorageNotification(const std::string& key);

// The process-wide cache that the module host owns and hands out as its shared data storage; also the
// usual local cache type of modules. Its changes are announced as "SharedDataStorageDidChangeNotification."
// + key. Usable from any thread.
class SharedDataStorage : public DataStorageProtocol<SharedDataStorageCacheData>, public DataStoragePrivateProtocol {
 public:
  using CacheData = SharedDataStorageCacheData;

  // A new, empty cache with its own serial queue "com.zem.sharedDataCache".
  [[nodiscard]] static std::shared_ptr<SharedDataStorage> create();

  std::map<std::string, CacheData>& dataStorage() override { return dataStorage_; }
  const std::shared_ptr<dispatch::DispatchQueue>& serialQueue() const override { return serialQueue_; }
  const std::string& notificationName() const override { return notificationName_; }

  void removeData(const std::set<std::string>& keys) override;

 protected:
  SharedDataStorage();

 private:
  std::map<std::string, CacheData> dataStorage_;
  std::shared_ptr<dispatch::DispatchQueue> serialQueue_;
  std::string notificationName_ = "SharedDataStorageDidChangeNotification";
};

}  // namespace modulekit
