#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace {

// Every temporary file of a test process goes below one folder of its own, which the process removes when
// it exits: the folder becomes the process's TMPDIR, which is where the tests' folders are made and what
// the programs a test starts inherit. A death test's child runs this main again and makes its folder below
// its parent's; it dies without cleaning up, and the parent's removal takes the child's files along.
std::string processFolder;
pid_t processFolderOwner = 0;

void removeProcessFolder() {
  // A child forked from this process exits through here too; the folder is its parent's to remove.
  if (processFolder.empty() || ::getpid() != processFolderOwner) return;
  std::error_code error;
  std::filesystem::remove_all(processFolder, error);
  if (error) {
    std::fprintf(stderr, "warning: the test folder %s stays: %s\n", processFolder.c_str(), error.message().c_str());
  }
}

bool makeProcessFolder() {
  std::error_code error;
  std::filesystem::path parent = std::filesystem::temp_directory_path(error);
  if (error) {
    std::fprintf(stderr, "error: no temporary folder for the tests: %s\n", error.message().c_str());
    return false;
  }
  std::string pattern = (parent / "mosaicore-tests-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "error: mkdtemp(%s): %s\n", pattern.c_str(), std::strerror(errno));
    return false;
  }
  processFolder = pattern;
  processFolderOwner = ::getpid();
  std::atexit(removeProcessFolder);
  ::setenv("TMPDIR", processFolder.c_str(), 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!makeProcessFolder()) return 1;
  ::testing::InitGoogleTest(&argc, argv);
  // The framework starts worker threads; only the re-executing death-test style is safe with them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
