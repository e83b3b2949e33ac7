#pragma once

// Where the system probes (reachability, mounted volumes, the default browser) read the system's state:
// the kernel's files under /proc and /sys, the desktop's folders and the environment. Tests point them
// at fixture files instead.

#include <map>
#include <optional>
#include <string>

namespace mosaicore {

// The probes' view of the system's files and environment. Usable from any thread; the testing seams are
// meant to be set while no probe runs.
struct SystemProbeFiles {
  SystemProbeFiles() = delete;

  // A folder that stands for "/" when the probes read the system's files ("/proc/net/route" is read as
  // root + "/proc/net/route"); none: the real root. Paths that callers hand to a probe are never
  // prefixed.
  static void setRootForTesting(std::optional<std::string> root);
  // The environment the probes see ("HOME", "XDG_CONFIG_HOME", ...) in place of the process's; none:
  // the process's own.
  static void setEnvironmentForTesting(std::optional<std::map<std::string, std::string>> environment);

  // The path under which the probes read the system file `absolutePath`.
  static std::string systemPath(const std::string& absolutePath);
  // The value of the environment variable `name`, none when it is unset or empty.
  static std::optional<std::string> environmentValue(const std::string& name);
  // The contents of the system file `absolutePath`, none when it cannot be read.
  static std::optional<std::string> readSystemFile(const std::string& absolutePath);
};

}  // namespace mosaicore
