#pragma once

// How the headless engine fetches pages: a transport answers a request with a response and its body, or
// with an error. The default transport reads file addresses itself and hands http and https to the HTTP
// transport; tests put a transport of canned pages in its place.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"
#include "Platform/WebKit/WebKitTypes.h"

namespace webkit {

// A fetched page: the response and the body.
struct PageLoad {
  URLResponse response;
  foundation::Data body;
};

// Fetches pages. Adopters are usable from any thread.
class PageTransport : public virtual foundation::Object {
 public:
  // The completion runs once, on any thread (possibly inside `load`), with the page or the error. The
  // answer is a function that cancels the fetch (its completion may still run; the engine ignores it),
  // or empty when there is nothing to cancel.
  using Completion = std::function<void(std::optional<PageLoad> page, std::optional<foundation::NSError> error)>;
  virtual std::function<void()> load(const URLRequest& request, Completion completion) = 0;
};

// Reads file addresses: the response has no status, the file's size as its length and a MIME type named
// by the file's extension. A missing file fails with `URLErrorCode::fileDoesNotExist`, an unreadable one
// with `noPermissionsToReadFile`, another scheme with `unsupportedURL`. Any thread.
class FilePageTransport : public PageTransport {
 public:
  std::function<void()> load(const URLRequest& request, Completion completion) override;
};

// Fetches http and https through an HTTP session: the response carries the status, the header fields,
// the MIME type of "Content-Type" and the length of "Content-Length" (-1 without one); the session's
// failures pass through with their codes. Cancelling cancels the data task. Any thread.
class URLSessionPageTransport : public PageTransport {
 public:
  // Null: the process's shared session.
  explicit URLSessionPageTransport(std::shared_ptr<foundation::URLSession> session = nullptr);
  std::function<void()> load(const URLRequest& request, Completion completion) override;

 private:
  std::shared_ptr<foundation::URLSession> session_;
};

// The transport of the default engine: file addresses through `FilePageTransport`, http and https through
// `URLSessionPageTransport` on the shared session, anything else `unsupportedURL`. Any thread.
class DefaultPageTransport : public PageTransport {
 public:
  std::function<void()> load(const URLRequest& request, Completion completion) override;

 private:
  FilePageTransport files_;
  URLSessionPageTransport http_;
};

// Answers from pages registered by address, for tests and examples. An address without a page fails with
// `URLErrorCode::cannotFindHost`. While holding, answers wait until `releaseHeld()`. Any thread.
class StaticPageTransport : public PageTransport {
 public:
  // A page of `body` with an HTTP status; the length is the body's unless given (-1: unknown).
  void addPage(const std::string& url, int statusCode, std::string body, std::string mimeType = "text/html",
               std::optional<std::int64_t> expectedContentLength = std::nullopt);
  // A page of a transfer failure.
  void addFailure(const std::string& url, foundation::NSError error);

  void setHolding(bool holding);
  // Answers the held requests, in the order they came.
  void releaseHeld();

  // The addresses asked for, in order.
  std::vector<std::string> requestedURLs() const;

  std::function<void()> load(const URLRequest& request, Completion completion) override;

 private:
  struct Answer {
    std::optional<PageLoad> page;
    std::optional<foundation::NSError> error;
  };
  Answer answer(const URLRequest& request) const;

  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> requested_;
  bool holding_ = false;
  std::vector<std::function<void()>> held_;
};

}  // namespace webkit
