#include "ToolKit/DictionaryExtensions.h"

#include "Platform/Foundation/JSON.h"

namespace toolkit {

Result<std::string, foundation::AnyError> toPrettyPrintedJSON(const foundation::AnyDictionary& dictionary,
                                                              bool removingScapeChars) {
  using Outcome = Result<std::string, foundation::AnyError>;
  std::string text;
  try {
    text = foundation::serializeJSON(foundation::toJSON(dictionary), 2);
  } catch (const foundation::Error& error) {
    return Outcome::failure(error);
  }
  // A "/" can only stand inside a string in JSON text, so escaping every one escapes exactly those.
  std::string written;
  written.reserve(text.size());
  for (char c : text) {
    if (c == '/') {
      if (!removingScapeChars) written += '\\';
      written += c;
    } else if (c != '\\' || !removingScapeChars) {
      written += c;
    }
  }
  return Outcome::success(std::move(written));
}

}  // namespace toolkit
