#include "Platform/Foundation/Error.h"

#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/TypeName.h"

#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace foundation {

namespace {

NSError errorFromPlatformException(const NSException& exception) {
  AnyDictionary userInfo;
  if (!exception.name().empty()) userInfo[kExceptionNameKey] = exception.name();
  if (!exception.reason().empty()) userInfo[kExceptionReasonKey] = exception.reason();
  userInfo[kExceptionCallStackSymbolsKey] = exception.callStackSymbols();
  return NSError("", 0, std::move(userInfo));
}

}  // namespace

NSError Error::nsError() const { return NSError("Mosaicore.Error", 1, {{NSLocalizedDescriptionKey, description()}}); }

std::string Error::description() const { return demangledTypeName(typeid(*this)); }

const char* Error::what() const noexcept {
  try {
    std::string text = description();
    std::lock_guard<std::mutex> lock(whatCache_.mutex);
    if (whatCache_.text != text) whatCache_.text = std::move(text);
    return whatCache_.text.c_str();
  } catch (...) {
    return "error";
  }
}

std::string NSError::localizedDescription() const {
  auto it = userInfo.find(NSLocalizedDescriptionKey);
  if (it != userInfo.end()) {
    if (const auto* text = std::any_cast<std::string>(&it->second)) return *text;
  }
  return "The operation couldn't be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

std::string NSError::description() const {
  return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription() + "\"";
}

AnyError::AnyError(const Error& error) {
  if (const auto* any = dynamic_cast<const AnyError*>(&error)) {
    error_ = any->error_;
  } else {
    error_ = std::shared_ptr<const Error>(error.clone());
  }
}

AnyError::AnyError(const AnyError& other) = default;

AnyError& AnyError::operator=(const AnyError& other) = default;

AnyError AnyError::fromCurrentException() {
  try {
    throw;
  } catch (const Error& error) {
    return AnyError(error);
  } catch (const NSException& exception) {
    return AnyError(errorFromPlatformException(exception));
  } catch (const std::exception& exception) {
    return AnyError(NSError(kForeignExceptionErrorDomain, 1,
                            {{NSLocalizedDescriptionKey, std::string(exception.what())},
                             {kExceptionTypeKey, foundation::demangledTypeName(typeid(exception))}}));
  } catch (...) {
    return AnyError(
        NSError(kForeignExceptionErrorDomain, 1, {{NSLocalizedDescriptionKey, std::string("unknown exception")}}));
  }
}

const Error& AnyError::error() const { return error_ ? *error_ : static_cast<const Error&>(*this); }

NSError AnyError::nsError() const { return error_ ? error_->nsError() : NSError("Mosaicore.Error", 1, {}); }

std::string AnyError::description() const { return error_ ? error_->description() : "empty error"; }

namespace {

// The C library declares one of two forms of strerror_r: the GNU one returns the text (which may or may
// not be the buffer), the POSIX one fills the buffer and returns a status.
[[maybe_unused]] const char* errorText(const char* returned, const char* /*buffer*/) { return returned; }
[[maybe_unused]] const char* errorText(int /*status*/, const char* buffer) { return buffer; }

}  // namespace

std::string systemErrorDescription(int code) {
  char buffer[256] = "";
  std::string text = errorText(::strerror_r(code, buffer, sizeof buffer), buffer);
  return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace foundation
