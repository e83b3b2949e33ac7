#pragma once

// The values that travel between a web view, its engine and its navigation delegate: requests,
// responses, frames and their origins, navigation actions and responses, and the error codes the
// platform reports for failed navigations.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/URLSession.h"

namespace webkit {

// Domain of the engine's own load failures.
inline constexpr const char* WebKitErrorDomain = "WebKitErrorDomain";
// Domain of transfer failures (the HTTP session's).
inline constexpr const char* URLErrorDomain = foundation::NSURLErrorDomain;
// Domain of script evaluation failures.
inline constexpr const char* WKErrorDomain = "WKErrorDomain";

namespace WebKitError {
// The navigation delegate refused the response.
inline constexpr std::int64_t frameLoadInterruptedByPolicyChange = 102;
}  // namespace WebKitError

namespace URLErrorCode {
// The load was stopped, or replaced by another load of the same view.
inline constexpr std::int64_t cancelled = foundation::URLError::cancelled;
inline constexpr std::int64_t badURL = foundation::URLError::badURL;
inline constexpr std::int64_t unsupportedURL = foundation::URLError::unsupportedURL;
inline constexpr std::int64_t cannotFindHost = foundation::URLError::cannotFindHost;
inline constexpr std::int64_t fileDoesNotExist = -1100;
inline constexpr std::int64_t noPermissionsToReadFile = -1102;
}  // namespace URLErrorCode

namespace WKErrorCode {
// The process that ran the page ended (it crashed or was killed).
inline constexpr std::int64_t webContentProcessTerminated = 2;
inline constexpr std::int64_t javaScriptExceptionOccurred = 4;
}  // namespace WKErrorCode

// True for the failure a view causes itself: its own stop, or a load that replaced the one in progress.
inline bool isCancellation(const foundation::NSError& error) {
  return error.domain == URLErrorDomain && error.code == URLErrorCode::cancelled;
}

// What a web view is asked to load. A value; any thread.
struct URLRequest {
  foundation::URL url;
  explicit URLRequest(foundation::URL url) : url(std::move(url)) {}
};

// The answer a page load got. `statusCode` is present for HTTP answers only (a file has none);
// `expectedContentLength` is -1 when the length is not known. A value; any thread.
struct URLResponse {
  explicit URLResponse(foundation::URL url) : url(std::move(url)) {}

  foundation::URL url;
  std::string mimeType;
  std::int64_t expectedContentLength = -1;
  std::optional<int> statusCode;
  std::vector<std::pair<std::string, std::string>> headerFields;

  bool isHTTP() const { return statusCode.has_value(); }
};

// The origin of a frame's document: scheme, host and port, the port 0 when it is the scheme's default.
// A value; any thread.
struct SecurityOrigin {
  std::string protocol;
  std::string host;
  int port = 0;

  // The origin of `url`: its scheme and host in lower case, the default port of http (80) and https (443)
  // written as 0.
  static SecurityOrigin fromURL(const foundation::URL& url);
  friend bool operator==(const SecurityOrigin&, const SecurityOrigin&) = default;
};

// The frame a script message or a navigation comes from. A value; any thread.
struct FrameInfo {
  bool isMainFrame = true;
  // The address of the frame's document.
  std::optional<foundation::URL> requestURL;
  SecurityOrigin securityOrigin;
};

// Kinds of navigation.
enum class NavigationType { linkActivated, formSubmitted, backForward, reload, formResubmitted, other };

// A navigation about to start, as the delegate is asked about it. A value; main thread.
struct NavigationAction {
  URLRequest request;
  NavigationType navigationType = NavigationType::other;
  FrameInfo targetFrame;
};

// A response about to be shown, as the delegate is asked about it. A value; main thread.
struct NavigationResponse {
  URLResponse response;
  bool isForMainFrame = true;
};

enum class NavigationActionPolicy { cancel, allow };
enum class NavigationResponsePolicy { cancel, allow };

// One load of a web view, from `load` until it finishes or fails; the delegate's callbacks name it.
// Main thread.
class Navigation : public foundation::Object {
 public:
  explicit Navigation(std::uint64_t identifier, URLRequest request)
      : identifier_(identifier), request_(std::move(request)) {}
  std::uint64_t identifier() const { return identifier_; }
  const URLRequest& request() const { return request_; }

 private:
  std::uint64_t identifier_;
  URLRequest request_;
};

}  // namespace webkit
