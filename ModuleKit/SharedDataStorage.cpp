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
  serialQueue_->async([self, keys] {
    std::vector<std::string> stored;
    for (const auto& [key, item] : self->dataStorage_) {
      if (keys.count(key) != 0) stored.push_back(key);
    }
    for (const auto& key : stored) self->set(key, std::nullopt);
  });
}

}  // namespace modulekit
