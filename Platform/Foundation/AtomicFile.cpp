#include "Platform/Foundation/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"

namespace foundation {

namespace {

[[noreturn]] void throwPOSIXError(int code, const std::string& path, const char* operation) {
  AnyDictionary userInfo;
  userInfo[NSFilePathErrorKey] = path;
  userInfo[NSLocalizedDescriptionKey] = std::string(operation) + " failed for " + printablePath(path) + ": " +
                                        systemErrorDescription(code);
  throw NSError(NSPOSIXErrorDomain, code, std::move(userInfo));
}

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

constexpr std::string_view kTemporarySuffix = ".tmp-";
constexpr std::size_t kRandomLength = 6;  // the X's of mkostemp

// Closes a descriptor and unlinks the temporary file unless the write went through.
struct TemporaryFile {
  int descriptor = -1;
  std::string path;
  bool renamed = false;

  ~TemporaryFile() {
    if (descriptor >= 0) ::close(descriptor);
    if (!renamed && !path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view contents, mode_t permissions) {
  if (path.empty() || containsNUL(path)) throwPOSIXError(EINVAL, path, "Writing");
  TemporaryFile temporary;
  // The lock tells `removeStaleTemporaryFiles` of another store that this file is being written. That
  // store may have taken the file between its creation and our lock; it then unlinked it, which shows
  // as no link left, and a new one is made.
  for (;;) {
    std::vector<char> name(path.begin(), path.end());
    static constexpr char kSuffix[] = ".tmp-XXXXXX";
    name.insert(name.end(), kSuffix, kSuffix + sizeof(kSuffix));  // with the terminating NUL
    temporary.descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (temporary.descriptor < 0) throwPOSIXError(errno, path, "Creating a temporary file");
    temporary.path = name.data();
    while (::flock(temporary.descriptor, LOCK_EX) != 0) {
      if (errno != EINTR) throwPOSIXError(errno, path, "Locking a temporary file");
    }
    struct stat status {};
    if (::fstat(temporary.descriptor, &status) != 0) throwPOSIXError(errno, path, "Locking a temporary file");
    if (status.st_nlink > 0) break;
    ::close(temporary.descriptor);
    temporary.descriptor = -1;
    temporary.path.clear();
  }

  if (::fchmod(temporary.descriptor, permissions) != 0) throwPOSIXError(errno, path, "Setting permissions");

  const char* bytes = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    ssize_t written = ::write(temporary.descriptor, bytes, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      throwPOSIXError(errno, path, "Writing");
    }
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(temporary.descriptor) != 0) throwPOSIXError(errno, path, "Flushing");
  // Renamed while still open, so still locked: closing first would let another store take the file
  // for a stale one and remove it before the rename. The contents are on disk already; what closing
  // reports afterwards cannot concern them.
  if (::rename(temporary.path.c_str(), path.c_str()) != 0) throwPOSIXError(errno, path, "Renaming");
  temporary.renamed = true;
  ::close(temporary.descriptor);
  temporary.descriptor = -1;

  // The rename is durable only once the folder's entry is on disk; a failure here changes nothing the
  // caller can act on, so it is not reported.
  int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

std::size_t removeStaleTemporaryFiles(const std::string& path) {
  if (path.empty() || containsNUL(path)) return 0;
  std::string folder = folderOf(path);
  auto slash = path.rfind('/');
  std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + std::string(kTemporarySuffix);
  DIR* directory = ::opendir(folder.c_str());
  if (!directory) return 0;
  std::vector<std::string> candidates;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the stream is this function's own
  while (const dirent* entry = ::readdir(directory)) {
    std::string_view name = entry->d_name;
    if (name.size() == prefix.size() + kRandomLength && name.starts_with(prefix)) candidates.emplace_back(name);
  }
  ::closedir(directory);

  std::size_t removed = 0;
  for (const std::string& name : candidates) {
    std::string candidate = folder == "/" ? "/" + name : std::string(folder).append("/").append(name);
    int descriptor = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) continue;
    struct stat status {};
    // Unlinked while the lock is held, so that a writer that was about to lock it sees it gone.
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
        ::unlink(candidate.c_str()) == 0) {
      ++removed;
    }
    ::close(descriptor);
  }
  return removed;
}

std::string setAsideDamagedFile(const std::string& path) {
  if (path.empty() || containsNUL(path)) throwPOSIXError(EINVAL, path, "Setting aside");
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = path + ".damaged-" + stamp;
  for (int number = 1;; ++number) {
    std::string aside = number == 1 ? base : base + "-" + std::to_string(number);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) throwPOSIXError(errno, path, "Setting aside");
    // A file system without the no-replace rename: a hard link cannot replace either.
    if (::link(path.c_str(), aside.c_str()) == 0) {
      ::unlink(path.c_str());
      return aside;
    }
    if (errno == EEXIST) continue;
    throwPOSIXError(errno, path, "Setting aside");
  }
}

}  // namespace foundation
