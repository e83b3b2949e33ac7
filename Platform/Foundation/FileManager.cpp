#include "Platform/Foundation/FileManager.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace foundation {

namespace {

std::mutex& rootMutex() {
  static std::mutex mutex;
  return mutex;
}
std::optional<std::string>& testRoot() {
  static std::optional<std::string> root;
  return root;
}

std::string homeFolder() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the environment is only read
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  // The password database's entry, read into a buffer of this call's own.
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  return "/";
}

// An XDG variable's value when it is an absolute path, else the fallback below the home folder.
std::string xdgFolder(const char* variable, const char* homeRelativeFallback) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the environment is only read
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  std::string home = homeFolder();
  return home + (home.ends_with('/') ? "" : "/") + homeRelativeFallback;
}

struct Domain {
  SearchPathDomainMask mask;
  const char* testName;
};
constexpr Domain kDomains[] = {
    {SearchPathDomainMask::userDomainMask, "User"},
    {SearchPathDomainMask::localDomainMask, "Local"},
    {SearchPathDomainMask::networkDomainMask, "Network"},
    {SearchPathDomainMask::systemDomainMask, "System"},
};

const char* folderName(SearchPathDirectory directory) {
  switch (directory) {
    case SearchPathDirectory::cachesDirectory:
      return "Caches";
    case SearchPathDirectory::applicationSupportDirectory:
      return "Application Support";
  }
  return nullptr;
}

// The absolute entries of `$XDG_DATA_DIRS`, in order; the XDG default when it is unset or empty.
std::vector<std::string> xdgDataFolders() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the environment is only read
  const char* value = std::getenv("XDG_DATA_DIRS");
  if (!value || !*value) return {"/usr/local/share", "/usr/share"};
  std::vector<std::string> folders;
  std::string_view rest(value);
  while (!rest.empty()) {
    auto end = rest.find(':');
    std::string_view entry = rest.substr(0, end);
    if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return folders;
}

std::vector<std::string> systemFolders(SearchPathDirectory directory, SearchPathDomainMask domain) {
  bool user = domain == SearchPathDomainMask::userDomainMask;
  bool local = domain == SearchPathDomainMask::localDomainMask;
  bool system = domain == SearchPathDomainMask::systemDomainMask;
  switch (directory) {
    case SearchPathDirectory::applicationSupportDirectory:
      if (user) return {xdgFolder("XDG_DATA_HOME", ".local/share")};
      if (local) return {"/var/lib"};
      if (system) return xdgDataFolders();
      return {};
    case SearchPathDirectory::cachesDirectory:
      if (user) return {xdgFolder("XDG_CACHE_HOME", ".cache")};
      if (local) return {"/var/cache"};
      return {};
  }
  return {};
}

}  // namespace

NSError posixError(int code, const std::string& path, const std::string& operation) {
  return NSError(
      NSPOSIXErrorDomain, code,
      AnyDictionary{{NSLocalizedDescriptionKey, operation + " \"" + path + "\": " + systemErrorDescription(code)},
                    {NSFilePathErrorKey, path}});
}

bool containsNUL(std::string_view path) { return path.find('\0') != std::string_view::npos; }

std::string printablePath(std::string_view path) {
  std::string text;
  text.reserve(path.size());
  for (char c : path) {
    if (c == '\0') {
      text += "\\0";
    } else {
      text += c;
    }
  }
  return text;
}

NSError nulPathError(const std::string& path, const std::string& operation) {
  return NSError(NSPOSIXErrorDomain, EINVAL,
                 AnyDictionary{{NSLocalizedDescriptionKey,
                                operation + " \"" + printablePath(path) + "\": the path contains a NUL byte"},
                               {NSFilePathErrorKey, path}});
}

const std::shared_ptr<FileManager>& FileManager::defaultManager() {
  static const auto* manager = new std::shared_ptr<FileManager>(new FileManager());
  return *manager;
}

void FileManager::setSearchPathRootForTesting(std::optional<std::string> root) {
  std::lock_guard lock(rootMutex());
  testRoot() = std::move(root);
}

std::vector<URL> FileManager::urls(SearchPathDirectory directory, SearchPathDomainMask domainMask) const {
  std::optional<std::string> root;
  {
    std::lock_guard lock(rootMutex());
    root = testRoot();
  }
  const char* name = folderName(directory);
  std::vector<URL> result;
  if (!name) return result;
  for (const Domain& domain : kDomains) {
    if (!domainMask.contains(domain.mask)) continue;
    if (root) {
      result.push_back(URL::fileURLWithPath(*root + "/" + domain.testName + "/" + name));
    } else {
      for (const std::string& folder : systemFolders(directory, domain.mask)) {
        result.push_back(URL::fileURLWithPath(folder));
      }
    }
  }
  return result;
}

URL FileManager::homeDirectoryForCurrentUser() const { return URL::fileURLWithPath(homeFolder()); }

bool FileManager::fileExists(const std::string& path) const { return fileExists(path, nullptr); }

bool FileManager::fileExists(const std::string& path, bool* isDirectory) const {
  struct stat info {};
  if (path.empty() || containsNUL(path) || ::stat(path.c_str(), &info) != 0) return false;
  if (isDirectory) *isDirectory = S_ISDIR(info.st_mode);
  return true;
}

void FileManager::createDirectory(const URL& url, bool withIntermediateDirectories,
                                  const std::optional<AnyDictionary>& attributes) const {
  if (!url.isFileURL()) {
    throw NSError(NSPOSIXErrorDomain, EINVAL,
                  AnyDictionary{{NSLocalizedDescriptionKey, "Not a file URL: " + url.absoluteString()}});
  }
  createDirectory(url.path(), withIntermediateDirectories, attributes);
}

void FileManager::createDirectory(const std::string& path, bool withIntermediateDirectories,
                                  const std::optional<AnyDictionary>& attributes) const {
  if (attributes && !attributes->empty()) {
    throw NSError(NSPOSIXErrorDomain, ENOTSUP,
                  AnyDictionary{{NSLocalizedDescriptionKey, "Directory attributes are not supported"}});
  }
  if (path.empty()) throw posixError(ENOENT, path, "Cannot create directory");
  if (containsNUL(path)) throw nulPathError(path, "Cannot create directory");
  if (!withIntermediateDirectories) {
    if (::mkdir(path.c_str(), 0777) != 0) throw posixError(errno, path, "Cannot create directory");
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) throw posixError(error.value(), path, "Cannot create directory");
  bool isDirectory = false;
  if (!fileExists(path, &isDirectory) || !isDirectory) throw posixError(ENOTDIR, path, "Cannot create directory");
}

void FileManager::removeItem(const std::string& path) const {
  if (containsNUL(path)) throw nulPathError(path, "Cannot remove");
  std::error_code error;
  auto removed = std::filesystem::remove_all(path, error);
  if (error) throw posixError(error.value(), path, "Cannot remove");
  if (removed == 0) throw posixError(ENOENT, path, "Cannot remove");
}

std::optional<Data> FileManager::contents(const std::string& path) const {
  if (containsNUL(path)) {
    errno = EINVAL;
    return std::nullopt;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Data data;
  std::uint8_t buffer[16384];
  for (;;) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      errno = saved;  // the reader's error, not the close's
      return std::nullopt;
    }
    if (count == 0) break;
    data.insert(data.end(), buffer, buffer + count);
  }
  ::close(fd);
  return data;
}

bool FileManager::createFile(const std::string& path, const Data& data) const {
  if (containsNUL(path)) {
    errno = EINVAL;
    return false;
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::size_t written = 0;
  while (written < data.size()) {
    ssize_t count = ::write(fd, data.data() + written, data.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return ::close(fd) == 0;
}

}  // namespace foundation
