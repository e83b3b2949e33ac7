#pragma once

// Replacing a file's contents in one step: readers see the old file or the new one, never a part of it,
// and a crash while writing leaves the old file in place.

#include <cstddef>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace foundation {

// Writes `contents` to a new file beside `path` ("<path>.tmp-XXXXXX", locked while it is written), flushes
// it to disk and renames it over `path`, then
// flushes the folder so that the rename survives a crash. The folder must exist. The file gets
// `permissions` exactly (the umask does not apply), whether or not it existed. Throws `NSError` in `NSPOSIXErrorDomain`
// with the failing call's `errno` and the path under `NSFilePathErrorKey`; on failure `path` keeps its
// old contents and no temporary file is left behind. May be called from any thread; concurrent writers
// of one path each replace the file whole, the last rename wins.
void writeFileAtomically(const std::string& path, std::string_view contents, mode_t permissions = 0644);

// Removes the temporary files that writers of `path` killed before their rename left beside it, and
// answers how many went. A file still locked by a writer at work, in this process or another, is left
// alone. A store calls this when it opens its file. Any thread; failures are not reported (what could
// not be removed is tried again at the next open).
std::size_t removeStaleTemporaryFiles(const std::string& path);

// Moves the file at `path`, which its store cannot read, aside to "<path>.damaged-<UTC time>" (such as
// "Cookies.json.damaged-20261228T010455Z"), with "-2", "-3", ... after the time when that name is
// taken: an earlier copy is never replaced. Answers the new path; throws `NSError` in
// `NSPOSIXErrorDomain` when the file cannot be moved. Any thread.
std::string setAsideDamagedFile(const std::string& path);

}  // namespace foundation
