#pragma once

// The file manager: the platform's search-path folders (on Linux, the XDG folders and their system-wide
// counterparts), file existence, directory creation and removal.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/Values.h"

namespace foundation {

// Domain of the errors of file operations; the code is the `errno` value.
inline constexpr const char* NSPOSIXErrorDomain = "NSPOSIXErrorDomain";
// User-info key of the path an error of a file operation is about.
inline constexpr const char* NSFilePathErrorKey = "NSFilePath";

// The folders the file manager knows by kind (numbered as the platform numbers them).
enum class SearchPathDirectory : unsigned {
  cachesDirectory = 13,
  applicationSupportDirectory = 14,
};

// A set of search-path domains.
struct SearchPathDomainMask {
  std::uint64_t rawValue = 0;

  static const SearchPathDomainMask userDomainMask;
  static const SearchPathDomainMask localDomainMask;
  static const SearchPathDomainMask networkDomainMask;
  static const SearchPathDomainMask systemDomainMask;
  static const SearchPathDomainMask allDomainsMask;

  constexpr bool contains(SearchPathDomainMask other) const { return (rawValue & other.rawValue) == other.rawValue; }
  friend constexpr SearchPathDomainMask operator|(SearchPathDomainMask a, SearchPathDomainMask b) {
    return {a.rawValue | b.rawValue};
  }
  friend constexpr SearchPathDomainMask operator&(SearchPathDomainMask a, SearchPathDomainMask b) {
    return {a.rawValue & b.rawValue};
  }
  friend constexpr bool operator==(SearchPathDomainMask, SearchPathDomainMask) = default;
};

inline constexpr SearchPathDomainMask SearchPathDomainMask::userDomainMask{1};
inline constexpr SearchPathDomainMask SearchPathDomainMask::localDomainMask{2};
inline constexpr SearchPathDomainMask SearchPathDomainMask::networkDomainMask{4};
inline constexpr SearchPathDomainMask SearchPathDomainMask::systemDomainMask{8};
inline constexpr SearchPathDomainMask SearchPathDomainMask::allDomainsMask{0xFFFF};

// Answers the platform's folders and works on files. One shared object; usable from any thread.
//
// Search-path folders on Linux:
// - Application Support: user domain `$XDG_DATA_HOME` (when absolute) or `~/.local/share`; local domain
//   `/var/lib`; system domain the XDG data folders, the absolute entries of `$XDG_DATA_DIRS` in their
//   order (`/usr/local/share` and `/usr/share` when it is unset or empty); no folder in the network
//   domain.
// - Caches: user domain `$XDG_CACHE_HOME` (when absolute) or `~/.cache`; local domain `/var/cache`; no
//   folder in the network and system domains.
// The home folder is `$HOME` when it is an absolute path, else the user's entry in the password database.
// Tests point every domain at a folder of their own with `setSearchPathRootForTesting`.
class FileManager : public Object {
 public:
  static const std::shared_ptr<FileManager>& defaultManager();

  // The folders of `directory` in the domains of `domainMask`, user domain first, then local, network
  // and system. Nothing is created and the folders need not exist.
  std::vector<URL> urls(SearchPathDirectory directory, SearchPathDomainMask domainMask) const;

  // The current user's home folder (see above), as a file URL.
  URL homeDirectoryForCurrentUser() const;

  // While `root` is set, the folder of every domain is "<root>/<Domain>/<Folder>" ("User", "Local",
  // "Network" or "System"; "Application Support" or "Caches"), in every domain. None restores the
  // system's folders.
  static void setSearchPathRootForTesting(std::optional<std::string> root);

  // False for a path that contains a NUL byte.
  bool fileExists(const std::string& path) const;
  bool fileExists(const std::string& path, bool* isDirectory) const;

  // Creates a directory at the URL's path (with its missing parents when `withIntermediateDirectories`).
  // An existing directory is success only with `withIntermediateDirectories`. Attributes are not
  // supported beyond none. Throws `NSError` of `NSPOSIXErrorDomain`.
  void createDirectory(const URL& url, bool withIntermediateDirectories,
                       const std::optional<AnyDictionary>& attributes = std::nullopt) const;
  void createDirectory(const std::string& path, bool withIntermediateDirectories,
                       const std::optional<AnyDictionary>& attributes = std::nullopt) const;
  // Removes a file, or a directory with everything in it. Throws `NSError` of `NSPOSIXErrorDomain`.
  void removeItem(const std::string& path) const;

  // The file's bytes, or none when it cannot be read (`errno` says why; `EINVAL` for a path with a NUL).
  std::optional<Data> contents(const std::string& path) const;
  // Writes `data` to a new or truncated file; answers whether it worked.
  bool createFile(const std::string& path, const Data& data) const;

  FileManager(const FileManager&) = delete;
  FileManager& operator=(const FileManager&) = delete;

 private:
  FileManager() = default;
};

// An `NSError` of `NSPOSIXErrorDomain` for `errno` value `code` about `path`.
NSError posixError(int code, const std::string& path, const std::string& operation);

// True when `path` holds a NUL byte. The system reads a path only up to its first NUL, so such a text
// would name another, shorter file: it names none. Every operation of the file manager refuses it
// (`EINVAL`), and so must any code that hands a text from outside to the system as a path or file name.
bool containsNUL(std::string_view path);
// The error for such a path: `NSPOSIXErrorDomain`, `EINVAL`, described as
// "<operation> "<path>": the path contains a NUL byte" with each NUL written as "\0".
NSError nulPathError(const std::string& path, const std::string& operation);
// `path` with each NUL written as "\0", for messages.
std::string printablePath(std::string_view path);

}  // namespace foundation
