#pragma once

// Facts about the running process and the system it runs on.

#include <cstdint>

namespace foundation {

// The three version numbers of an operating-system release. Plain value.
struct OperatingSystemVersion {
  std::int64_t majorVersion = 0;
  std::int64_t minorVersion = 0;
  std::int64_t patchVersion = 0;

  friend bool operator==(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
};

// The process-wide facts about the running system. Its members may be called from any thread.
//
// The operating-system version is the release of the desktop platform the product is built for, not the
// Linux kernel's: kernel versions mean nothing against the version ranges that screens and features check.
// It is a setting of the process: `kDefaultOperatingSystemVersion` until a host (or a test) sets another.
class ProcessInfo {
 public:
  // 15.0.0: a current release, so that every "at least" check the framework makes holds unless a host
  // sets an older version.
  static constexpr OperatingSystemVersion kDefaultOperatingSystemVersion{15, 0, 0};

  // The version the process reports as the running system's.
  static OperatingSystemVersion operatingSystemVersion();
  // Makes `version` the running system's version for the whole process. A negative version number is a
  // programming error.
  static void setOperatingSystemVersion(OperatingSystemVersion version);
  // Back to `kDefaultOperatingSystemVersion`.
  static void resetOperatingSystemVersion();
  // True when the running system's version is `version` or later (compared number by number).
  static bool isOperatingSystemAtLeastVersion(OperatingSystemVersion version);
};

}  // namespace foundation
