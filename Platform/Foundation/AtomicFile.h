#pragma once

// Replacing a file's contents in one step: readers see the old file or the new one, never a part of it,
// and a crash while writing leaves the old file in place.

#include <string>
#include <string_view>

#include <sys/types.h>

namespace foundation {

// Writes `contents` to a new file beside `path`, flushes it to disk and renames it over `path`, then
// flushes the folder so that the rename survives a crash. The folder must exist. The file gets
// `permissions` exactly (the umask does not apply), whether or not it existed. Throws `NSError` in `NSPOSIXErrorDomain`
// with the failing call's `errno` and the path under `NSFilePathErrorKey`; on failure `path` keeps its
// old contents and no temporary file is left behind. May be called from any thread; concurrent writers
// of one path each replace the file whole, the last rename wins.
void writeFileAtomically(const std::string& path, std::string_view contents, mode_t permissions = 0644);

}  // namespace foundation
