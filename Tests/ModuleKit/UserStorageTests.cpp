/*
 * Holds two key-value stores, one in memory and one backed by a JSON file, to the same behaviour.
 * Shared tests loop over a fresh pair and check typed reads, overwriting and errors; the remaining
 * tests cover what concerns the file alone: reopening, malformed content and failed writes.
 */
#include "ModuleKit/Services/UserStorage.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Support/TempFolder.h"

namespace modulekit {
namespace {

class UserStorageTest : public ::testing::Test {
 protected:
  std::vector<std::shared_ptr<UserStorageProviding>> storages() {
    return {std::make_shared<InMemoryUserStorage>(), JSONFileUserStorage::create(folder + "/Account/storage.json")};
  }

  testsupport::TempFolder temp_;
  // Must stay below `temp_`, since members are initialised in the order of their declaration.
  std::string folder = temp_.path();
};

TEST_F(UserStorageTest, StoresAndReadsValuesOfAnyEncodableType) {
  for (const auto& storage : storages()) {
    storage->set(true, UserStorageKeys::guestAccount);
    storage->set(std::map<std::string, int>{{"a", 1}}, "custom");
    // Overwrites the earlier true, so reading false proves that the last value wins.
    storage->set(false, UserStorageKeys::guestAccount);
    EXPECT_FALSE(storage->get<bool>(UserStorageKeys::guestAccount));
    EXPECT_EQ((storage->get<std::map<std::string, int>>("custom")), (std::map<std::string, int>{{"a", 1}}));
  }
}

TEST_F(UserStorageTest, ThrowsForMissingValuesValuesOfAnotherTypeAndUnencodableValues) {
  for (const auto& storage : storages()) {
    try {
      (void)storage->get<bool>(UserStorageKeys::openUIAfterLogin);
      ADD_FAILURE() << "expected an error";
    } catch (const foundation::NSError& error) {
      EXPECT_EQ(error.domain, kUserStorageErrorDomain);
      EXPECT_EQ(error.code, UserStorageErrorCode::valueNotFound);
    }
    // The key now has a value, but not a boolean. The error therefore changes from not found to a
    // JSON decoding error.
    storage->set(std::string("text"), UserStorageKeys::openUIAfterLogin);
    EXPECT_THROW((void)storage->get<bool>(UserStorageKeys::openUIAfterLogin), foundation::JSONError);
    // JSON has no infinity, and the lone byte 0xFF in the next line is not valid UTF-8.
    EXPECT_THROW(storage->set(std::numeric_limits<double>::infinity(), "number"), foundation::Error);
    EXPECT_THROW(storage->set(std::string("\xff"), "text"), foundation::Error);
    EXPECT_THROW((void)storage->get<double>("number"), foundation::NSError);  // nothing was kept
  }
}

TEST_F(UserStorageTest, AJSONFileStorageKeepsItsValuesAcrossInstances) {
  const std::string path = folder + "/Account/storage.json";
  JSONFileUserStorage::create(path)->set(42, "answer");
  // A second instance, so 42 has to come from the file.
  EXPECT_EQ(JSONFileUserStorage::create(path)->get<int>("answer"), 42);

  // Well-formed JSON, but an array at the top instead of an object; the later "{" is not even
  // complete. Each temporary stream closes at the end of its statement, so the text is on disk
  // before `create` reads it.
  std::ofstream(path) << "[1, 2]";
  EXPECT_THROW(JSONFileUserStorage::create(path), foundation::JSONError);
  std::ofstream(path) << "{";
  EXPECT_THROW(JSONFileUserStorage::create(path), foundation::JSONError);
}

TEST_F(UserStorageTest, AFailedWriteKeepsNothing) {
  std::filesystem::create_directories(folder + "/blocked.json/inside");  // a folder where the file should be
  // Opening succeeds; the failure comes with the first write.
  auto storage = JSONFileUserStorage::create(folder + "/blocked.json");
  try {
    storage->set(1, "key");
    ADD_FAILURE() << "expected an error";
  } catch (const foundation::NSError& error) {
    EXPECT_EQ(error.code, UserStorageErrorCode::storageFailed);
  }
  // The value must not linger in memory after the write failed.
  EXPECT_THROW((void)storage->get<int>("key"), foundation::NSError);
}

}  // namespace
}  // namespace modulekit
