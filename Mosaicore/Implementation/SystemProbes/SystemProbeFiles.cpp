#include "Mosaicore/Implementation/SystemProbes/SystemProbeFiles.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

namespace mosaicore {

namespace {

struct Seams {
  std::mutex mutex;
  std::optional<std::string> root;
  std::optional<std::map<std::string, std::string>> environment;
};

Seams& seams() {
  static Seams instance;
  return instance;
}

}  // namespace

void SystemProbeFiles::setRootForTesting(std::optional<std::string> root) {
  std::lock_guard lock(seams().mutex);
  seams().root = std::move(root);
}

void SystemProbeFiles::setEnvironmentForTesting(std::optional<std::map<std::string, std::string>> environment) {
  std::lock_guard lock(seams().mutex);
  seams().environment = std::move(environment);
}

std::string SystemProbeFiles::systemPath(const std::string& absolutePath) {
  std::lock_guard lock(seams().mutex);
  return seams().root ? *seams().root + absolutePath : absolutePath;
}

std::optional<std::string> SystemProbeFiles::environmentValue(const std::string& name) {
  {
    std::lock_guard lock(seams().mutex);
    if (seams().environment) {
      auto it = seams().environment->find(name);
      if (it == seams().environment->end() || it->second.empty()) return std::nullopt;
      return it->second;
    }
  }
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the environment is only read
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> SystemProbeFiles::readSystemFile(const std::string& absolutePath) {
  // Files under /proc report a size of 0, so read to the end rather than by size.
  std::ifstream file(systemPath(absolutePath), std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream contents;
  contents << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return contents.str();
}

}  // namespace mosaicore
