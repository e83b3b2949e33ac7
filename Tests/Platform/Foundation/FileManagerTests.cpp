#include "Platform/Foundation/FileManager.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Foundation/TextFile.h"
#include "Tests/Support/TempFolder.h"

namespace {

using foundation::FileManager;
using foundation::NSError;
using foundation::SearchPathDirectory;
using foundation::SearchPathDomainMask;
using testsupport::TempFolder;

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<std::string> paths(const std::vector<foundation::URL>& urls) {
  std::vector<std::string> result;
  for (const auto& url : urls) result.push_back(url.path());
  return result;
}

TEST(FileManagerTest, SearchPathsFollowTheXDGFoldersAndTheirSystemCounterparts) {
  const auto& files = FileManager::defaultManager();
  {
    ScopedEnvironment data("XDG_DATA_HOME", "/data/home");
    ScopedEnvironment cache("XDG_CACHE_HOME", "/cache/home");
    ScopedEnvironment dataDirs("XDG_DATA_DIRS", "/data/system");
    EXPECT_EQ(
        paths(files->urls(SearchPathDirectory::applicationSupportDirectory, SearchPathDomainMask::allDomainsMask)),
        (std::vector<std::string>{"/data/home", "/var/lib", "/data/system"}));
    EXPECT_EQ(paths(files->urls(SearchPathDirectory::cachesDirectory,
                                SearchPathDomainMask::userDomainMask | SearchPathDomainMask::localDomainMask)),
              (std::vector<std::string>{"/cache/home", "/var/cache"}));
  }
  {
    // A relative XDG folder is ignored, as the XDG rules say.
    ScopedEnvironment data("XDG_DATA_HOME", "relative/data");
    ScopedEnvironment home("HOME", "/home/someone");
    EXPECT_EQ(
        paths(files->urls(SearchPathDirectory::applicationSupportDirectory, SearchPathDomainMask::userDomainMask)),
        (std::vector<std::string>{"/home/someone/.local/share"}));
  }
  EXPECT_TRUE(
      files->urls(SearchPathDirectory::applicationSupportDirectory, SearchPathDomainMask::networkDomainMask).empty());
  EXPECT_TRUE(files->urls(SearchPathDirectory::cachesDirectory, SearchPathDomainMask::systemDomainMask).empty());
}

// The system domain is the XDG data folders: the absolute entries in order, the XDG default without any.
TEST(FileManagerTest, TheSystemDomainIsTheXDGDataFolders) {
  const auto& files = FileManager::defaultManager();
  struct Case {
    const char* dataDirs;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {nullptr, {"/usr/local/share", "/usr/share"}},
      {"", {"/usr/local/share", "/usr/share"}},
      {"/opt/share:relative::/usr/share", {"/opt/share", "/usr/share"}},
  };
  for (const Case& c : cases) {
    ScopedEnvironment dirs("XDG_DATA_DIRS", c.dataDirs);
    EXPECT_EQ(
        paths(files->urls(SearchPathDirectory::applicationSupportDirectory, SearchPathDomainMask::systemDomainMask)),
        c.expected)
        << (c.dataDirs ? c.dataDirs : "(unset)");
  }
}

TEST(FileManagerTest, TheHomeFolderIsHOMEElseThePasswordDatabase) {
  const auto& files = FileManager::defaultManager();
  {
    ScopedEnvironment home("HOME", "/home/someone");
    EXPECT_EQ(files->homeDirectoryForCurrentUser().path(), "/home/someone");
  }
  ScopedEnvironment home("HOME", nullptr);
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(files->homeDirectoryForCurrentUser().path(),
            std::filesystem::path(entry->pw_dir).lexically_normal().string());
}

TEST(FileManagerTest, ATestRootReplacesEveryDomainsFolder) {
  TempFolder root;
  FileManager::setSearchPathRootForTesting(root.path());
  auto urls = FileManager::defaultManager()->urls(SearchPathDirectory::applicationSupportDirectory,
                                                  SearchPathDomainMask::allDomainsMask);
  FileManager::setSearchPathRootForTesting(std::nullopt);
  EXPECT_EQ(paths(urls),
            (std::vector<std::string>{
                root.path() + "/User/Application Support", root.path() + "/Local/Application Support",
                root.path() + "/Network/Application Support", root.path() + "/System/Application Support"}));
  EXPECT_EQ(paths(FileManager::defaultManager()->urls(SearchPathDirectory::applicationSupportDirectory,
                                                      SearchPathDomainMask::localDomainMask)),
            (std::vector<std::string>{"/var/lib"}));
}

TEST(FileManagerTest, CreatesDirectoriesAndReportsWhatStandsInTheWay) {
  TempFolder folder;
  const auto& files = FileManager::defaultManager();
  std::string nested = folder.path() + "/a/b/c";

  try {
    files->createDirectory(nested, false);
    ADD_FAILURE() << "created a directory without its parents";
  } catch (const NSError& error) {
    EXPECT_EQ(error.domain, foundation::NSPOSIXErrorDomain);
    EXPECT_EQ(error.code, ENOENT);
  }
  files->createDirectory(foundation::URL::fileURLWithPath(nested), true);
  bool isDirectory = false;
  EXPECT_TRUE(files->fileExists(nested, &isDirectory));
  EXPECT_TRUE(isDirectory);
  EXPECT_NO_THROW(files->createDirectory(nested, true));  // already there: fine with intermediates
  EXPECT_THROW(files->createDirectory(nested, false), NSError);

  std::string file = folder.path() + "/file";
  ASSERT_TRUE(files->createFile(file, {'x'}));
  EXPECT_THROW(files->createDirectory(file + "/below", true), NSError);
  EXPECT_THROW(files->createDirectory(file, true), NSError);

  files->removeItem(folder.path() + "/a");
  EXPECT_FALSE(files->fileExists(nested));
  EXPECT_THROW(files->removeItem(folder.path() + "/a"), NSError);
  EXPECT_EQ(files->contents(file), (foundation::Data{'x'}));
  EXPECT_FALSE(files->contents(folder.path() + "/missing"));
}

// The system reads a path only up to its first NUL: "<folder>/file\0x" would reach "<folder>/file".
TEST(FileManagerTest, APathWithANulByteNamesNoFile) {
  TempFolder folder;
  const auto& files = FileManager::defaultManager();
  std::string file = folder.path() + "/file";
  ASSERT_TRUE(files->createFile(file, {'x'}));
  const std::string withNUL = file + std::string("\0.log", 5);

  EXPECT_FALSE(files->fileExists(withNUL));
  errno = 0;
  EXPECT_FALSE(files->contents(withNUL));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(files->createFile(withNUL, {'y', 'y'}));
  EXPECT_THROW(files->removeItem(withNUL), NSError);
  EXPECT_THROW(files->createDirectory(folder.path() + std::string("/dir\0x", 6), true), NSError);
  EXPECT_FALSE(files->fileExists(folder.path() + "/dir"));
  try {
    (void)foundation::readTextFile(withNUL);
    ADD_FAILURE() << "read " << file;
  } catch (const NSError& error) {
    EXPECT_EQ(error.code, EINVAL);
    EXPECT_EQ(error.localizedDescription(), "Cannot read \"" + file + "\\0.log\": the path contains a NUL byte");
  }
  EXPECT_EQ(files->contents(file), (foundation::Data{'x'}));
}

}  // namespace
