#pragma once

// Messages of "FinderExtensionMessages.h" written from and read into their values. Kept apart from the
// vocabulary so that the files that only name the messages' types do not parse the JSON library.

#include "Mosaicore/Implementation/FinderExtension/FinderExtensionMessages.h"
#include "Platform/Foundation/JSON.h"

namespace mosaicore {

// `value` as a message.
template <class T>
foundation::Data encodeFinderExtensionMessage(const T& value) {
  nlohmann::json message;
  try {
    message = nlohmann::json(value);
  } catch (const foundation::Error& error) {
    throw FinderExtensionError(FinderExtensionError::Code::encodingFailed, error.description());
  }
  return serializeFinderExtensionMessage(message);
}

// The message as a `T` (a `FinderExtensionAction` or a list of them, `FinderExtensionAssets`, a
// `FinderExtensionActionIdentifier`, a `FinderExtensionError`, the items as `std::vector<std::string>`).
// Throws `FinderExtensionError` as `parseFinderExtensionMessage` does, and `decodingFailed` for a
// document that is not a `T`.
template <class T>
T decodeFinderExtensionMessage(const foundation::Data& data) {
  nlohmann::json message = parseFinderExtensionMessage(data);
  try {
    return foundation::json::get<T>(message);
  } catch (const foundation::JSONError& error) {
    throw FinderExtensionError(FinderExtensionError::Code::decodingFailed, error.description());
  }
}

}  // namespace mosaicore
