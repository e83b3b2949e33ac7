// The tests' temporary folders: made fresh, gone at the end, and gone too when the process that made one
// dies without cleaning up (a death test's child), since every test process keeps its folders below one
// of its own.

#include "Tests/Support/TempFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace {

using testsupport::TempFolder;
namespace fs = std::filesystem;

// The names in `folder`, separated by spaces.
std::string entries(const std::string& folder) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(folder)) names += entry.path().filename().string() + " ";
  return names;
}

TEST(TempFolderTest, IsFreshAndGoesWithItsFilesAtTheEnd) {
  std::string path;
  {
    TempFolder folder("named");
    path = folder.path();
    EXPECT_EQ(fs::path(path).filename().string().rfind("named-", 0), 0u) << path;
    EXPECT_EQ(entries(path), "");
    EXPECT_EQ(folder.write("deep/er/file", "x"), path + "/deep/er/file");
    EXPECT_TRUE(fs::exists(path + "/deep/er/file"));
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(TempFolderTest, AFolderThatCannotBeMadeIsAnErrorNamingThePatternAndTheCause) {
  try {
    TempFolder folder(std::string(300, 'n'));
    ADD_FAILURE() << "made " << folder.path();
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::filename_too_long);
    EXPECT_NE(std::string(error.what()).find("mkdtemp(" + fs::temp_directory_path().string() + "/nnn"),
              std::string::npos)
        << error.what();
    EXPECT_NE(std::string(error.what()).find("-XXXXXX): "), std::string::npos) << error.what();
  }
}

// Run on its own by the next test: the child makes a folder and dies without removing it.
TEST(TempFolderDeathTest, AChildDiesWithItsFolderStillThere) {
  EXPECT_EXIT(
      {
        TempFolder folder("left-by-a-child");
        folder.write("file", "x");
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

// This test program, run with a temporary folder that is empty at the start, leaves it empty: the death
// test's child made its folder below the program's own, which the program removed as it ended.
TEST(TempFolderTest, ATestRunLeavesNothingInTheTemporaryFolderEvenWhenAChildDies) {
  TempFolder temporary("run");
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=TempFolderDeathTest.AChildDiesWithItsFolderStillThere";
  std::vector<std::string> environment{"TMPDIR=" + temporary.path()};
  for (char** variable = environ; *variable; ++variable) {
    if (std::string(*variable).rfind("TMPDIR=", 0) != 0) environment.emplace_back(*variable);
  }
  std::vector<char*> arguments{self.data(), filter.data(), nullptr};
  std::vector<char*> variables;
  for (auto& variable : environment) variables.push_back(variable.data());
  variables.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  int spawned = ::posix_spawn(&child, self.c_str(), &quiet, nullptr, arguments.data(), variables.data());
  posix_spawn_file_actions_destroy(&quiet);
  ASSERT_EQ(spawned, 0) << std::strerror(spawned);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(entries(temporary.path()), "");
}

}  // namespace
