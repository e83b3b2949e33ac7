// A plug-in manifest from untrusted bytes: either a manifest or a clear error, never a crash; an accepted
// "executable" is always a plain file name inside the bundle, with no NUL (the system would load the
// shorter name before it), and a manifest with a raw NUL byte anywhere is never accepted.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Foundation/BundleManifest.h"
#include "Platform/Foundation/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = foundation::charactersOf(data, size);
  try {
    foundation::BundleManifest manifest = foundation::BundleManifest::parse(text);
    if (text.find('\0') != std::string_view::npos) std::abort();
    if (manifest.executable) {
      const std::string& name = *manifest.executable;
      if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos || name == "." ||
          name == "..") {
        std::abort();
      }
    }
  } catch (const foundation::Error&) {
  }
  return 0;
}
