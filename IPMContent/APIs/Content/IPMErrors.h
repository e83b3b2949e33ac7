#pragma once

// The error of every promise and every throwing operation of the content module.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Foundation/Error.h"

namespace ipmcontent {

inline constexpr const char* kIPMErrorsDomain = "IPMContent.IPMErrors";

// A failure of the messaging pipeline; compared and hashed by case. It may carry the failure underneath
// it (a transport error, an HTTP status), which neither comparison nor hashing looks at. A value; any
// thread.
class IPMErrors : public foundation::ErrorBase<IPMErrors> {
 public:
  enum class Code {
    noContent,       // no content to use (no usable HTTP answer, an unreadable change-log file)
    invalidData,     // the data is not usable (no HTTP response, a body that does not decode)
    invalidRequest,  // an invalid request
    tooEarly,        // a fetch asked for before the refetch interval has passed
  };

  static IPMErrors noContent() { return IPMErrors(Code::noContent); }
  static IPMErrors invalidData() { return IPMErrors(Code::invalidData); }
  static IPMErrors invalidRequest() { return IPMErrors(Code::invalidRequest); }
  static IPMErrors tooEarly() { return IPMErrors(Code::tooEarly); }

  Code code() const { return code_; }
  // The same case, carrying `cause`.
  IPMErrors causedBy(foundation::NSError cause) const;
  // The failure underneath, or null.
  const foundation::NSError* cause() const { return cause_.get(); }
  std::string description() const override;
  // Domain `kIPMErrorsDomain`, the case's position as the code, and the cause (if any) under
  // `NSUnderlyingErrorKey`.
  foundation::NSError nsError() const override;

  friend bool operator==(const IPMErrors& a, const IPMErrors& b) { return a.code_ == b.code_; }

 private:
  explicit IPMErrors(Code code) : code_(code) {}
  Code code_;
  std::shared_ptr<const foundation::NSError> cause_;
};

}  // namespace ipmcontent

template <>
struct std::hash<ipmcontent::IPMErrors> {
  std::size_t operator()(const ipmcontent::IPMErrors& error) const {
    return std::hash<int>{}(static_cast<int>(error.code()));
  }
};
