#pragma once

// Two user storages for hosts and tests: one that keeps its values in memory, and one that keeps them in
// a JSON file, replaced whole on every change.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "ModuleKit/Services/UserStorageProviding.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/JSON.h"

namespace modulekit {

namespace detail {

[[noreturn]] inline void throwValueNotFound(const UserStorageKeys& key) {
  throw foundation::NSError(kUserStorageErrorDomain, UserStorageErrorCode::valueNotFound,
                            {{foundation::NSLocalizedDescriptionKey, "No value stored for " + key.rawValue}});
}

// `value` as it reads back after being written: refuses what JSON text cannot hold (numbers that are not
// finite, text that is not UTF-8) with `foundation::JSONError`, so that both storages accept the same.
inline nlohmann::json storable(const nlohmann::json& value) {
  return foundation::parseJSON(foundation::serializeJSON(value));
}

}  // namespace detail

// Keeps values in memory for the life of the object. Any thread.
class InMemoryUserStorage : public UserStorageProviding {
 public:
  void setJSON(const nlohmann::json& value, const UserStorageKeys& forKey) override {
    nlohmann::json kept = detail::storable(value);
    std::lock_guard lock(mutex_);
    values_[forKey.rawValue] = std::move(kept);
  }

  nlohmann::json getJSON(const UserStorageKeys& forKey) const override {
    std::lock_guard lock(mutex_);
    auto found = values_.find(forKey.rawValue);
    if (found == values_.end()) detail::throwValueNotFound(forKey);
    return found->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, nlohmann::json> values_;
};

// Keeps values in a JSON object file (key to value), read when the storage is made and replaced whole
// (`foundation::writeFileAtomically`, readable by the user only) after every change. A missing file is
// an empty storage; a file that is not a JSON object throws from `create`. Any thread.
class JSONFileUserStorage : public UserStorageProviding {
 public:
  // The storage kept at `path`; its folder is created when missing. Throws `foundation::JSONError` for a
  // file that is not a JSON object.
  static std::shared_ptr<JSONFileUserStorage> create(std::string path) {
    std::shared_ptr<JSONFileUserStorage> storage(new JSONFileUserStorage(std::move(path)));
    if (auto contents = foundation::FileManager::defaultManager()->contents(storage->path_)) {
      auto document = foundation::parseJSON(foundation::charactersOf(*contents));
      if (!document.is_object()) {
        throw foundation::JSONError(foundation::JSONError::Code::typeMismatch, "", "expected an object");
      }
      storage->values_ = std::move(document);
    }
    return storage;
  }

  const std::string& path() const { return path_; }

  // Throws `NSError` (`UserStorageErrorCode::storageFailed`) when the file cannot be written; the value
  // is then not kept.
  void setJSON(const nlohmann::json& value, const UserStorageKeys& forKey) override {
    nlohmann::json kept = detail::storable(value);
    std::lock_guard lock(mutex_);
    nlohmann::json next = values_;
    next[forKey.rawValue] = std::move(kept);
    try {
      auto slash = path_.rfind('/');
      if (slash != std::string::npos && slash > 0) {
        foundation::FileManager::defaultManager()->createDirectory(path_.substr(0, slash), true);
      }
      foundation::writeFileAtomically(path_, foundation::serializeJSON(next), 0600);
    } catch (const foundation::Error& error) {
      throw foundation::NSError(kUserStorageErrorDomain, UserStorageErrorCode::storageFailed,
                                {{foundation::NSLocalizedDescriptionKey, error.description()}});
    }
    values_ = std::move(next);
  }

  nlohmann::json getJSON(const UserStorageKeys& forKey) const override {
    std::lock_guard lock(mutex_);
    auto found = values_.find(forKey.rawValue);
    if (found == values_.end()) detail::throwValueNotFound(forKey);
    return *found;
  }

 private:
  explicit JSONFileUserStorage(std::string path) : path_(std::move(path)), values_(nlohmann::json::object()) {}

  const std::string path_;
  mutable std::mutex mutex_;
  nlohmann::json values_;
};

}  // namespace modulekit
