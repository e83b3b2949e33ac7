#include "Mosaicore/Implementation/SystemProbes/RemovableDeviceInfoLoader.h"

#include <sys/statvfs.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "Mosaicore/Implementation/SystemProbes/SystemProbeFiles.h"

namespace mosaicore {

namespace {

namespace fs = std::filesystem;

// One line of "/proc/self/mountinfo": "id parent major:minor root mount-point options [optional...] -
// type source super-options", with spaces and other bytes in paths written as octal escapes ("\040").
struct MountEntry {
  std::string mountPoint;
  std::string type;
  std::string source;
  std::string device;  // "major:minor"
};

struct Volume {
  MountEntry mount;
  std::string path;  // the URL's path, resolved
};

const std::set<std::string>& networkFileSystems() {
  static const std::set<std::string> types{
      "nfs",   "nfs4",        "cifs",           "smb3",      "smbfs",      "ncpfs",       "afs",
      "9p",    "ceph",        "glusterfs",      "lustre",    "fuse.sshfs", "fuse.rclone", "fuse.s3fs",
      "davfs", "fuse.davfs2", "fuse.glusterfs", "fuse.ceph", "coda",       "orangefs",    "fuse.smbnetfs"};
  return types;
}

const std::set<std::string>& pseudoFileSystems() {
  static const std::set<std::string> types{"proc",      "sysfs",      "devtmpfs",  "devpts",  "securityfs",  "cgroup",
                                           "cgroup2",   "pstore",     "bpf",       "debugfs", "tracefs",     "mqueue",
                                           "hugetlbfs", "configfs",   "fusectl",   "autofs",  "binfmt_misc", "efivarfs",
                                           "nsfs",      "rpc_pipefs", "selinuxfs", "devfs",   "ramfs"};
  return types;
}

std::string unescapeOctal(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string digits = text.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
        result.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    result.push_back(text[i]);
  }
  return result;
}

std::vector<MountEntry> mountTable() {
  std::vector<MountEntry> entries;
  auto table = SystemProbeFiles::readSystemFile("/proc/self/mountinfo");
  if (!table) return entries;
  std::istringstream lines(*table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint, options, field;
    if (!(fields >> id >> parent >> device >> root >> mountPoint >> options)) continue;
    while (fields >> field && field != "-") {
    }
    if (field != "-") continue;
    MountEntry entry;
    if (!(fields >> entry.type >> entry.source)) continue;
    entry.mountPoint = unescapeOctal(mountPoint);
    entry.source = unescapeOctal(entry.source);
    entry.device = device;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Whether `path` is `mountPoint` or lies below it, component by component.
bool isWithin(const std::string& path, const std::string& mountPoint) {
  if (mountPoint == "/") return !path.empty() && path.front() == '/';
  if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

// The resolved path of a file URL whose file system answers, or none.
std::optional<std::string> readablePath(const foundation::URL& url) {
  if (!url.isFileURL()) return std::nullopt;
  std::error_code error;
  fs::path resolved = fs::canonical(url.path(), error);
  if (error) return std::nullopt;
  struct statvfs status {};
  if (statvfs(resolved.c_str(), &status) != 0) return std::nullopt;
  return resolved.string();
}

// The mount the path lies on: the last listed of the longest mount points that hold it, as later mounts
// hide earlier ones at the same place.
std::optional<MountEntry> mountHolding(const std::string& path) {
  std::optional<MountEntry> best;
  for (auto& entry : mountTable()) {
    if (!isWithin(path, entry.mountPoint)) continue;
    if (!best || entry.mountPoint.size() >= best->mountPoint.size()) best = std::move(entry);
  }
  return best;
}

std::optional<Volume> volumeOf(const foundation::URL& url) {
  auto path = readablePath(url);
  if (!path) return std::nullopt;
  auto mount = mountHolding(*path);
  if (!mount) return std::nullopt;
  return Volume{std::move(*mount), std::move(*path)};
}

// Whether the block device "major:minor" is removable or attached through USB. The device's folder in
// sysfs has a "removable" file; a partition's is its disk's, one folder up.
bool isRemovableDevice(const std::string& device) {
  if (device.empty() || device.compare(0, 2, "0:") == 0) return false;  // no block device behind it
  std::error_code error;
  fs::path link = SystemProbeFiles::systemPath("/sys/dev/block/" + device);
  fs::path resolved = fs::canonical(link, error);
  if (error) return false;
  for (const auto& component : resolved) {
    if (component.string().compare(0, 3, "usb") == 0) return true;
  }
  fs::path disk = fs::exists(resolved / "partition", error) ? resolved.parent_path() : resolved;
  std::ifstream removable(disk / "removable");
  char flag = '0';
  return removable >> flag && flag == '1';
}

bool isLocal(const MountEntry& mount) { return networkFileSystems().count(mount.type) == 0; }

// "\x20" and the like, as the device manager writes bytes of labels in link names.
std::string unescapeHex(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0 &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3])) != 0) {
      result.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
      i += 3;
      continue;
    }
    result.push_back(text[i]);
  }
  return result;
}

std::optional<std::string> diskLabel(const MountEntry& mount) {
  if (mount.source.empty() || mount.source.front() != '/') return std::nullopt;
  std::error_code error;
  fs::path device = fs::canonical(SystemProbeFiles::systemPath(mount.source), error);
  if (error) return std::nullopt;
  fs::directory_iterator labels(SystemProbeFiles::systemPath("/dev/disk/by-label"), error);
  if (error) return std::nullopt;
  for (const auto& entry : labels) {
    std::error_code linkError;
    fs::path target = fs::canonical(entry.path(), linkError);
    if (!linkError && target == device) return unescapeHex(entry.path().filename().string());
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<Image> RemovableDeviceInfoLoader::icon(const foundation::URL& forURL) {
  std::string name = "text-x-generic";
  if (auto volume = volumeOf(forURL); volume && volume->path == volume->mount.mountPoint) {
    if (!isLocal(volume->mount)) {
      name = "folder-remote";
    } else if (isRemovableDevice(volume->mount.device)) {
      name = "drive-removable-media";
    } else {
      name = "drive-harddisk";
    }
  } else if (auto path = readablePath(forURL)) {
    std::error_code error;
    if (fs::is_directory(*path, error)) name = "folder";
  }
  return std::make_shared<Image>(name, std::string());
}

std::string RemovableDeviceInfoLoader::volumeName(const foundation::URL& forURL) {
  if (auto volume = volumeOf(forURL)) {
    if (auto label = diskLabel(volume->mount)) return *label;
    std::string last = fs::path(volume->mount.mountPoint).filename().string();
    if (!last.empty()) return last;
  }
  return forURL.lastPathComponent();
}

std::optional<VolumeMetadata> RemovableDeviceInfoLoader::volumeMetadata(const foundation::URL& forURL) {
  auto path = readablePath(forURL);
  if (!path) return std::nullopt;
  auto mount = mountHolding(*path);
  // The file system answered, but the mount table says nothing of it: the defaults of missing values.
  if (!mount) return VolumeMetadata{false, false, true};
  bool local = isLocal(*mount);
  return VolumeMetadata{local, local && !isRemovableDevice(mount->device), pseudoFileSystems().count(mount->type) == 0};
}

}  // namespace mosaicore
