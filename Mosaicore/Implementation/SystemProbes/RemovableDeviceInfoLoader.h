#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Mosaicore/Implementation/Host/ImageAssets.h"
#include "Platform/Foundation/URL.h"

namespace mosaicore {

// What a mounted volume is. Plain value; any thread.
struct VolumeMetadata {
  const bool isLocal;      // not mounted from another machine over the network
  const bool isInternal;   // local and not on a removable or USB-attached device
  const bool isBrowsable;  // a volume the user sees (not a kernel or pseudo file system)
  friend bool operator==(const VolumeMetadata&, const VolumeMetadata&) = default;
};

// The icon, name and kind of the volume that a file URL lies on, from the mount table
// ("/proc/self/mountinfo"), the file system's status (`statvfs`), the block devices ("/sys/dev/block")
// and the disk labels ("/dev/disk/by-label"). Every operation may be called from any thread.
struct RemovableDeviceInfoLoader {
  RemovableDeviceInfoLoader() = delete;

  // The desktop's icon for the URL: a drive icon for a volume's mount point by its kind
  // ("drive-removable-media", "folder-remote", "drive-harddisk"), "folder" for any other folder and
  // "text-x-generic" for anything else. Always an image; its path is empty, as the desktop's icon theme
  // draws icons by name.
  static std::shared_ptr<Image> icon(const foundation::URL& forURL);
  // The volume's name: its disk label, else the last component of its mount point; the URL's last path
  // component when neither can be read (a path that does not exist, a URL that is not a file URL).
  static std::string volumeName(const foundation::URL& forURL);
  // The volume's kind; none when the path's file system cannot be read (a path that does not exist, a
  // URL that is not a file URL). A volume the mount table does not list is neither local nor internal,
  // and browsable.
  static std::optional<VolumeMetadata> volumeMetadata(const foundation::URL& forURL);
};

}  // namespace mosaicore
