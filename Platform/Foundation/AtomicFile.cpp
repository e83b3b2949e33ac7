#include "Platform/Foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"

namespace foundation {

namespace {

[[noreturn]] void throwPOSIXError(int code, const std::string& path, const char* operation) {
  AnyDictionary userInfo;
  userInfo[NSFilePathErrorKey] = path;
  userInfo[NSLocalizedDescriptionKey] = std::string(operation) + " failed for " + printablePath(path) + ": " +
                                        std::strerror(code);
  throw NSError(NSPOSIXErrorDomain, code, std::move(userInfo));
}

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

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
  std::vector<char> name(path.begin(), path.end());
  static constexpr char kSuffix[] = ".tmp-XXXXXX";
  name.insert(name.end(), kSuffix, kSuffix + sizeof(kSuffix));  // with the terminating NUL
  temporary.descriptor = ::mkostemp(name.data(), O_CLOEXEC);
  if (temporary.descriptor < 0) throwPOSIXError(errno, path, "Creating a temporary file");
  temporary.path = name.data();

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
  int descriptor = temporary.descriptor;
  temporary.descriptor = -1;
  if (::close(descriptor) != 0) throwPOSIXError(errno, path, "Closing");
  if (::rename(temporary.path.c_str(), path.c_str()) != 0) throwPOSIXError(errno, path, "Renaming");
  temporary.renamed = true;

  // The rename is durable only once the folder's entry is on disk; a failure here changes nothing the
  // caller can act on, so it is not reported.
  int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace foundation
