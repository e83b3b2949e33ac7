#include "Platform/Foundation/AtomicFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"
#include "Tests/Support/TempFolder.h"

namespace foundation {
namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  static std::string read(const std::string& path) {
    std::ifstream stream(path);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
  }

  testsupport::TempFolder temp_;
  std::string folder = temp_.path();
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesNothingBesideIt) {
  std::string path = folder + "/data.json";
  writeFileAtomically(path, "a much longer first version", 0600);
  writeFileAtomically(path, "short", 0640);
  EXPECT_EQ(read(path), "short");
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldFileAndReportsThePath) {
  std::string path = folder + "/data.json";
  writeFileAtomically(path, "old");
  // The target is a non-empty folder now: the rename fails after the temporary file was written.
  std::string blocked = folder + "/blocked";
  std::filesystem::create_directories(blocked + "/inside");
  try {
    writeFileAtomically(blocked, "new");
    FAIL() << "expected an error";
  } catch (const NSError& error) {
    EXPECT_EQ(error.domain, NSPOSIXErrorDomain);
    EXPECT_NE(error.code, 0);
    EXPECT_EQ(std::any_cast<std::string>(error.userInfo.at(NSFilePathErrorKey)), blocked);
  }
  EXPECT_THROW(writeFileAtomically(folder + "/missing/data.json", "x"), NSError);
  EXPECT_EQ(read(path), "old");
  EXPECT_EQ(entries(), 2u);  // data.json and the folder: no temporary file left
}

}  // namespace
}  // namespace foundation
