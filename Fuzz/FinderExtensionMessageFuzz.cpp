// A file-manager extension message from untrusted bytes, read as every kind of message: either a value or
// a clear error, never a crash; a value that decodes writes back to a message that decodes to the same
// value.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/QuietLogging.h"
#include "Mosaicore/Implementation/FinderExtension/FinderExtensionMessageCoding.h"

namespace {

template <class T>
void roundTrip(const foundation::Data& data) {
  try {
    T value = mosaicore::decodeFinderExtensionMessage<T>(data);
    foundation::Data again = mosaicore::encodeFinderExtensionMessage(value);
    if (!(mosaicore::decodeFinderExtensionMessage<T>(again) == value)) std::abort();
  } catch (const mosaicore::FinderExtensionError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzz::quietFrameworkLogging(), true);
  (void)quiet;
  foundation::Data message(data, data + size);
  roundTrip<std::vector<mosaicore::FinderExtensionAction>>(message);
  roundTrip<mosaicore::FinderExtensionAction>(message);
  roundTrip<mosaicore::FinderExtensionAssets>(message);
  roundTrip<mosaicore::FinderExtensionActionIdentifier>(message);
  roundTrip<mosaicore::FinderExtensionError>(message);
  roundTrip<std::vector<std::string>>(message);
  return 0;
}
