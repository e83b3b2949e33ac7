// JSON documents from untrusted bytes through the strict parser and the conversion to values: either a
// document or a clear error, never a crash, however deep or broken the input; never a document from text
// with a NUL byte.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = foundation::charactersOf(data, size);
  try {
    nlohmann::json document = foundation::parseJSON(text);
    // A raw NUL is never JSON: accepting one means the reader stopped early.
    if (text.find('\0') != std::string_view::npos) std::abort();
    std::any value = foundation::toAny(document);
    (void)foundation::serializeJSON(foundation::toJSON(value));
  } catch (const foundation::Error&) {
  }
  return 0;
}
