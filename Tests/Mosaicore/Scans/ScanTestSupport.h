#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Platform/Foundation/UserDefaults.h"

namespace scantest {

// Points the standard user defaults at a fresh file of a temporary folder for the life of a test.
class StandardDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "mosaicore-scans-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    foundation::UserDefaults::resetStandardForTesting(folder_ + "/UserDefaults.json");
  }
  void TearDown() override {
    foundation::UserDefaults::resetStandardForTesting(std::nullopt);
    std::filesystem::remove_all(folder_);
  }

  static std::shared_ptr<foundation::UserDefaults> store() { return foundation::UserDefaults::standard(); }
  // What a fresh store reads from the file: only what was written.
  std::shared_ptr<foundation::UserDefaults> persisted() const {
    return foundation::UserDefaults::create(folder_ + "/UserDefaults.json");
  }

  std::string folder_;
};

}  // namespace scantest
