// JSON documents from untrusted bytes through the strict parser and the conversion to values: either a
// document or a clear error, never a crash, however deep or broken the input.

#include <cstdint>
#include <string_view>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    nlohmann::json document = foundation::parseJSON(text);
    std::any value = foundation::toAny(document);
    (void)foundation::serializeJSON(foundation::toJSON(value));
  } catch (const foundation::Error&) {
  }
  return 0;
}
