#include "Platform/Foundation/LocalizedStrings.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Diagnostics.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/JSON.h"

namespace foundation {

namespace {

using Table = std::map<std::string, std::string>;

struct TableCache {
  std::mutex mutex;
  std::optional<std::vector<std::string>> languagesOverride;
  std::map<std::string, std::shared_ptr<const Table>> tables;  // by file path; null for a missing file
};

TableCache& cache() {
  static auto* instance = new TableCache();
  return *instance;
}

std::vector<std::string> environmentLanguages() {
  std::vector<std::string> result;
  auto add = [&](std::string name) {
    if (std::size_t cut = name.find_first_of(".@"); cut != std::string::npos) name.resize(cut);
    if (name.empty() || name == "C" || name == "POSIX") return;
    result.push_back(std::move(name));
  };
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the environment is only read
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string text(list);
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t colon = text.find(':', start);
      add(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the environment is only read
    if (const char* value = std::getenv(variable); value && *value) {
      add(value);
      break;
    }
  }
  return result;
}

// Reads one table file; the caller holds the cache's lock (the read is small and done once).
std::shared_ptr<const Table> loadTable(const std::string& path) {
  if (!FileManager::defaultManager()->fileExists(path)) return nullptr;
  auto table = std::make_shared<Table>();
  auto bytes = FileManager::defaultManager()->contents(path);
  try {
    if (!bytes) throw NSError(NSPOSIXErrorDomain, 0, {{NSLocalizedDescriptionKey, std::string("unreadable")}});
    nlohmann::json document = parseJSON(charactersOf(*bytes));
    *table = json::get<Table>(document);
  } catch (const Error& error) {
    reportDiagnostic(DiagnosticLevel::warning, "localized strings",
                     "string table " + path + " is not a JSON object of texts; ignored: " + error.description());
    table->clear();
  }
  return table;
}

// The languages to search, in order, without repeats.
std::vector<std::string> searchOrder(const std::vector<std::string>& preferred) {
  std::vector<std::string> order;
  auto add = [&](const std::string& language) {
    for (const auto& existing : order) {
      if (existing == language) return;
    }
    order.push_back(language);
  };
  for (const auto& language : preferred) {
    add(language);
    if (std::size_t cut = language.find_first_of("_-"); cut != std::string::npos) add(language.substr(0, cut));
  }
  add("en");
  add("Base");
  return order;
}

std::optional<std::string>& frameworkResourceOverride() {
  static std::optional<std::string> path;
  return path;
}
std::mutex& frameworkMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::vector<std::string> StringTables::preferredLanguages() {
  {
    std::lock_guard lock(cache().mutex);
    if (cache().languagesOverride) return *cache().languagesOverride;
  }
  return environmentLanguages();
}

void StringTables::setPreferredLanguagesForTesting(std::optional<std::vector<std::string>> languages) {
  std::lock_guard lock(cache().mutex);
  cache().languagesOverride = std::move(languages);
  cache().tables.clear();
}

std::string StringTables::localizedString(const std::string& resourcePath, const std::string& key,
                                          const std::string& value, const std::string& table) {
  std::vector<std::string> order = searchOrder(preferredLanguages());
  std::lock_guard lock(cache().mutex);
  for (const auto& language : order) {
    std::string path =
        std::string(resourcePath).append("/").append(language).append(".lproj/").append(table).append(".json");
    auto found = cache().tables.find(path);
    if (found == cache().tables.end()) found = cache().tables.emplace(path, loadTable(path)).first;
    if (!found->second) continue;
    if (auto entry = found->second->find(key); entry != found->second->end()) return entry->second;
  }
  return value.empty() ? key : value;
}

std::string localizedString(const Bundle& bundle, const std::string& key, const std::string& value,
                            const std::string& table) {
  return StringTables::localizedString(bundle.resourcePath(), key, value, table);
}

std::optional<std::string> FrameworkBundle::resourcePath() {
  {
    std::lock_guard lock(frameworkMutex());
    if (frameworkResourceOverride()) return frameworkResourceOverride();
  }
  // The library is found only when it is already loaded; this never loads it.
  void* handle = dlopen(kLibraryFileName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return std::nullopt;
  std::optional<std::string> result;
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0] == '/') {
    std::string libraryPath(map->l_name);
    result = libraryPath.substr(0, libraryPath.rfind('/')) + "/" + kResourceFolderName;
  }
  dlclose(handle);
  return result;
}

void FrameworkBundle::setResourcePath(std::optional<std::string> path) {
  std::lock_guard lock(frameworkMutex());
  frameworkResourceOverride() = std::move(path);
}

std::string FrameworkBundle::localizedString(const std::string& key, const std::string& value,
                                             const std::string& table) {
  auto path = resourcePath();
  if (!path) return value.empty() ? key : value;
  return StringTables::localizedString(*path, key, value, table);
}

}  // namespace foundation
