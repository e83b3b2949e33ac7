#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Foundation/UserDefaults.h"
#include "Tests/Support/TempFolder.h"

namespace scantest {

// Points the standard user defaults at a fresh file of a temporary folder for the life of a test.
class StandardDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { foundation::UserDefaults::resetStandardForTesting(folder_ / "UserDefaults.json"); }
  void TearDown() override { foundation::UserDefaults::resetStandardForTesting(std::nullopt); }

  static std::shared_ptr<foundation::UserDefaults> store() { return foundation::UserDefaults::standard(); }
  // What a fresh store reads from the file: only what was written.
  std::shared_ptr<foundation::UserDefaults> persisted() const {
    return foundation::UserDefaults::create(folder_ / "UserDefaults.json");
  }

  testsupport::TempFolder folder_{"scans"};
};

}  // namespace scantest
