#include "Mosaicore/Implementation/SystemProbes/DefaultBrowser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Mosaicore/Implementation/SystemProbes/SystemProbeFiles.h"

namespace mosaicore {

namespace {

const std::string kHttpHandlerType = "x-scheme-handler/http";
const std::string kDesktopSuffix = ".desktop";

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::string trimmed(const std::string& text) {
  auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  auto first = std::find_if_not(text.begin(), text.end(), isSpace);
  auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
  return first < last ? std::string(first, last) : std::string();
}

// A folder of the XDG variable `name` when it is absolute (the XDG rules ignore relative ones),
// else the fallback below the home folder.
std::optional<std::string> userFolder(const std::string& name, const std::string& belowHome) {
  if (auto value = SystemProbeFiles::environmentValue(name); value && value->front() == '/') return value;
  if (auto home = SystemProbeFiles::environmentValue("HOME")) return *home + belowHome;
  return std::nullopt;
}

// The folders of the XDG list variable `name`, else `fallback`. System folders are read below the
// probes' root.
std::vector<std::string> systemFolders(const std::string& name, const std::string& fallback) {
  std::vector<std::string> folders;
  for (const auto& folder : split(SystemProbeFiles::environmentValue(name).value_or(fallback), ':')) {
    if (folder.front() == '/') folders.push_back(SystemProbeFiles::systemPath(folder));
  }
  return folders;
}

// The application folders, where installed applications have their desktop files.
std::vector<std::string> applicationFolders() {
  std::vector<std::string> folders;
  if (auto data = userFolder("XDG_DATA_HOME", "/.local/share")) folders.push_back(*data + "/applications");
  for (const auto& folder : systemFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
    folders.push_back(folder + "/applications");
  }
  return folders;
}

// The "mimeapps.list" files in the order they are consulted.
std::vector<std::string> associationFiles() {
  std::vector<std::string> desktops;
  for (const auto& desktop : split(SystemProbeFiles::environmentValue("XDG_CURRENT_DESKTOP").value_or(""), ':')) {
    std::string lower = desktop;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    desktops.push_back(lower);
  }
  std::vector<std::string> folders;
  if (auto config = userFolder("XDG_CONFIG_HOME", "/.config")) folders.push_back(*config);
  for (const auto& folder : systemFolders("XDG_CONFIG_DIRS", "/etc/xdg")) folders.push_back(folder);
  for (const auto& folder : applicationFolders()) folders.push_back(folder);

  std::vector<std::string> files;
  for (const auto& folder : folders) {
    for (const auto& desktop : desktops)
      files.push_back(std::string(folder).append("/").append(desktop).append("-mimeapps.list"));
    files.push_back(folder + "/mimeapps.list");
  }
  return files;
}

// The handlers that the "[Default Applications]" group of one file lists for the type, in order.
std::vector<std::string> defaultHandlers(const std::string& contents, const std::string& type) {
  std::istringstream lines(contents);
  std::string line;
  bool inDefaults = false;
  while (std::getline(lines, line)) {
    line = trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inDefaults = line == "[Default Applications]";
      continue;
    }
    if (!inDefaults) continue;
    auto equals = line.find('=');
    if (equals == std::string::npos || trimmed(line.substr(0, equals)) != type) continue;
    return split(trimmed(line.substr(equals + 1)), ';');
  }
  return {};
}

// A desktop file ID names a file in an application folder; anything that could reach elsewhere is no ID.
bool isDesktopFileID(const std::string& id) {
  return id.size() > kDesktopSuffix.size() &&
         id.compare(id.size() - kDesktopSuffix.size(), std::string::npos, kDesktopSuffix) == 0 &&
         id.find('/') == std::string::npos && id.front() != '.';
}

bool isInstalled(const std::string& id, const std::vector<std::string>& folders) {
  for (const auto& folder : folders) {
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::path(folder) / id, error)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> defaultBrowserBundleId(const appkit::Workspace&) {
  const auto folders = applicationFolders();
  for (const auto& file : associationFiles()) {
    std::ifstream stream(file);
    if (!stream) continue;
    std::ostringstream contents;
    contents << stream.rdbuf();
    for (const auto& id : defaultHandlers(contents.str(), kHttpHandlerType)) {
      if (isDesktopFileID(id) && isInstalled(id, folders)) return id.substr(0, id.size() - kDesktopSuffix.size());
    }
  }
  return std::nullopt;
}

}  // namespace mosaicore
