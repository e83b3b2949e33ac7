#include "ModuleKit/SharedDataStorage.h"

#include <vector>

namespace modulekit {

std::string sharedDataStorageNotification(const std::string& key) {
  return "SharedDataStorageDidChangeNotification." + key;
}

SharedDataStorage::SharedDataStorage()
    : serialQueue_(dispatch::DispatchQueue::create("com.zem.sharedDataCache", dispatch::QoS::default_)) {}

std::shared_ptr<SharedDataStorage> SharedDataStorage::create() {
  return std::shared_ptr<SharedDataStorage>(new SharedDataStorage());
}

void SharedDataStorage::removeData(const std::set<std::string>& keys) {
  auto self = std::static_pointer_cast<SharedDataStorage>(shared_from_this());
  // One block does it all, so the removal lands where the call stands among the cache's writes: a write
  // made after this returns is applied after the removal, never undone by it.
  serialQueue_->async([self, keys] {
    std::vector<std::string> stored;
    for (const auto& [key, item] : self->dataStorage_) {
      if (keys.count(key) != 0) stored.push_back(key);
    }
    for (const auto& key : stored) self->store(key, std::nullopt);
  });
}

}  // namespace modulekit
