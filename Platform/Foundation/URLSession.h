#pragma once

// HTTP and HTTPS requests: a request value, the response it gets, and sessions whose data tasks run the
// requests in the background and hand their outcome to one serial callback queue.
//
//   auto task = URLSession::shared()->dataTask(URLRequest(url), [](auto data, auto response, auto error) {
//     // on URLSession::shared()->delegateQueue()
//   });
//   task->resume();
//
// A session runs its transfers on a worker thread of its own (the transfer thread) and hands each
// outcome to its callback queue; completions never run on the thread that drives the transfers at the
// time, nor on the main queue. A plain-HTTP request of an idle session is sent by the thread that
// resumes it (a non-blocking send; names are looked up on libcurl's resolver thread), so that it goes out
// without waiting for the transfer thread to wake; everything over TLS starts on the transfer thread.
// Only "http" and "https" are fetched, redirects included (at most 16 of them); compressed bodies are
// accepted and decoded. The request's time-out is an idle time-out: a transfer fails with
// `URLError::timedOut` once that long has passed in which the server sent nothing and took nothing
// (connecting included); a transfer thread held up meanwhile does not count against the server.
// No cache is kept and no cookie is attached or stored by the session itself.
//
// What a server can make a transfer hold is bounded: the header block of an answer has at most
// `URLSessionConfiguration::maximumHeaderFields` fields and `maximumHeaderBlockSize` bytes (a longer
// one fails the transfer with `URLError::badServerResponse`), and the body at most `maximumBodySize`
// bytes after decoding (a longer one fails with `URLError::dataLengthExceedsMaximum`; an announced
// `Content-Length` beyond it fails at once, before the body is read). The body buffer grows with what
// arrives, never beyond that limit. A running transfer thus holds at most about `maximumBodySize` plus
// 512 KiB: its body, its header fields with their bookkeeping, and libcurl's buffers (its receive
// buffer, and up to 100 KiB of one header line).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/Values.h"

namespace foundation {

inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";
// User-info key of the address a failed transfer was for (a string).
inline constexpr const char* NSURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";

// Codes of the errors of `NSURLErrorDomain`.
namespace URLError {
inline constexpr std::int64_t unknown = -1;
inline constexpr std::int64_t cancelled = -999;
inline constexpr std::int64_t badURL = -1000;
inline constexpr std::int64_t timedOut = -1001;
inline constexpr std::int64_t unsupportedURL = -1002;
inline constexpr std::int64_t cannotFindHost = -1003;
inline constexpr std::int64_t cannotConnectToHost = -1004;
inline constexpr std::int64_t networkConnectionLost = -1005;
inline constexpr std::int64_t httpTooManyRedirects = -1007;
inline constexpr std::int64_t badServerResponse = -1011;
inline constexpr std::int64_t cannotDecodeContentData = -1016;
inline constexpr std::int64_t dataLengthExceedsMaximum = -1103;
inline constexpr std::int64_t secureConnectionFailed = -1200;
inline constexpr std::int64_t serverCertificateUntrusted = -1202;
}  // namespace URLError

// Header fields in the order they were first set; names compare without regard to case.
using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

// What to fetch and how. A value; copy it between threads freely.
class URLRequest {
 public:
  enum class CachePolicy { useProtocolCachePolicy, reloadIgnoringLocalCacheData };

  // A GET of `url`. A time-out that is not a positive number stands for 60 seconds.
  explicit URLRequest(URL url, CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy,
                      double timeoutInterval = 60.0);

  const URL& url() const { return url_; }
  CachePolicy cachePolicy() const { return cachePolicy_; }
  double timeoutInterval() const { return timeoutInterval_; }
  void setTimeoutInterval(double seconds);
  const std::string& httpMethod() const { return httpMethod_; }
  void setHTTPMethod(std::string method) { httpMethod_ = std::move(method); }
  const std::optional<Data>& httpBody() const { return httpBody_; }
  void setHTTPBody(std::optional<Data> body) { httpBody_ = std::move(body); }

  // The value of a header field, or none.
  std::optional<std::string> value(std::string_view forHTTPHeaderField) const;
  // Sets or (with none) removes a header field.
  void setValue(std::optional<std::string> value, std::string_view forHTTPHeaderField);
  // Adds `value` to a header field: a field already set gets it appended after ",".
  void addValue(std::string_view value, std::string_view forHTTPHeaderField);
  const HTTPHeaderFields& allHTTPHeaderFields() const { return headers_; }

 private:
  URL url_;
  CachePolicy cachePolicy_;
  double timeoutInterval_;
  std::string httpMethod_ = "GET";
  std::optional<Data> httpBody_;
  HTTPHeaderFields headers_;
};

// The answer of an HTTP server: the final address after redirects, the status and the header fields of
// the last response. Immutable; any thread.
class HTTPURLResponse : public Object {
 public:
  HTTPURLResponse(URL url, int statusCode, HTTPHeaderFields headerFields)
      : url_(std::move(url)), statusCode_(statusCode), headerFields_(std::move(headerFields)) {}

  const URL& url() const { return url_; }
  int statusCode() const { return statusCode_; }
  const HTTPHeaderFields& allHeaderFields() const { return headerFields_; }
  // The value of a header field (a field sent several times: its values joined by ", "), or none.
  std::optional<std::string> value(std::string_view forHTTPHeaderField) const;

 private:
  URL url_;
  int statusCode_;
  HTTPHeaderFields headerFields_;
};

// How a session behaves. A value.
struct URLSessionConfiguration {
  // The most header fields, and bytes of header lines (the status line included), of one answer; more
  // fail the transfer with `URLError::badServerResponse`. Fixed.
  static constexpr std::size_t maximumHeaderFields = 1000;
  static constexpr std::size_t maximumHeaderBlockSize = 256 * 1024;

  // The largest body a transfer accepts (after decoding); a longer one fails with
  // `URLError::dataLengthExceedsMaximum`.
  std::size_t maximumBodySize = 32 * 1024 * 1024;
};

class URLSession;

namespace detail {
class URLSessionEngine;
// Has `session`'s transfer thread run `hook` after each of its passes over the transfers, once libcurl
// has read what had arrived and before idle transfers are judged; none removes it. For tests that need
// that thread held up. Any thread.
void setTransferPassHook(URLSession& session, std::function<void()> hook);
}  // namespace detail

// One request of a session: created suspended, started with `resume`, stoppable with `cancel`. Its
// completion handler runs once, on the session's callback queue: with the body and the response, or with
// an error and neither (a cancelled task with `URLError::cancelled`). Every member may be called from any
// thread.
class URLSessionDataTask : public Object, public std::enable_shared_from_this<URLSessionDataTask> {
 public:
  using CompletionHandler = std::function<void(
      std::optional<Data> data, std::shared_ptr<const HTTPURLResponse> response, std::optional<NSError> error)>;
  enum class State { running, suspended, canceling, completed };

  std::uint64_t taskIdentifier() const { return identifier_; }
  const URLRequest& originalRequest() const { return request_; }
  State state() const;

  // Starts a suspended task; no effect otherwise. Never runs the completion handler, and never waits for
  // the network (see the session's note on who sends a request).
  void resume();
  // Stops the task: its completion gets `URLError::cancelled` unless it has completed already.
  void cancel();

  URLSessionDataTask(const URLSessionDataTask&) = delete;
  URLSessionDataTask& operator=(const URLSessionDataTask&) = delete;

 private:
  friend class URLSession;
  friend class detail::URLSessionEngine;

  URLSessionDataTask(std::uint64_t identifier, URLRequest request, CompletionHandler completionHandler,
                     std::weak_ptr<detail::URLSessionEngine> engine, std::shared_ptr<dispatch::DispatchQueue> queue);
  // Hands the outcome to the completion handler in a block submitted to the callback queue, the first
  // time only.
  void complete(std::optional<Data> data, std::shared_ptr<const HTTPURLResponse> response,
                std::optional<NSError> error);
  // Marks the task completed and answers the block that runs its handler with the outcome, the first
  // time only (null afterwards); whoever takes it runs it on the callback queue.
  std::function<void()> takeCompletion(std::optional<Data> data, std::shared_ptr<const HTTPURLResponse> response,
                                       std::optional<NSError> error);

  const std::uint64_t identifier_;
  const URLRequest request_;
  const std::weak_ptr<detail::URLSessionEngine> engine_;
  const std::shared_ptr<dispatch::DispatchQueue> queue_;
  mutable std::mutex mutex_;
  State state_ = State::suspended;
  bool submitted_ = false;
  CompletionHandler completionHandler_;
};

// Makes data tasks and runs them. Every member may be called from any thread. Releasing a session (or
// `invalidateAndCancel`) cancels its running tasks.
class URLSession : public Object {
 public:
  // The process's session, never released.
  static const std::shared_ptr<URLSession>& shared();
  static std::shared_ptr<URLSession> create(URLSessionConfiguration configuration = {});
  ~URLSession() override;

  [[nodiscard]] std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request,
                                                             URLSessionDataTask::CompletionHandler completionHandler);
  [[nodiscard]] std::shared_ptr<URLSessionDataTask> dataTask(const URL& url,
                                                             URLSessionDataTask::CompletionHandler completionHandler);

  // The serial queue on which the session's completions run.
  const std::shared_ptr<dispatch::DispatchQueue>& delegateQueue() const { return queue_; }
  const URLSessionConfiguration& configuration() const { return configuration_; }

  // Cancels every task and refuses new ones (they complete with `URLError::cancelled`).
  void invalidateAndCancel();

  URLSession(const URLSession&) = delete;
  URLSession& operator=(const URLSession&) = delete;

 private:
  explicit URLSession(URLSessionConfiguration configuration);
  friend void detail::setTransferPassHook(URLSession& session, std::function<void()> hook);

  const URLSessionConfiguration configuration_;
  const std::shared_ptr<dispatch::DispatchQueue> queue_;
  std::shared_ptr<detail::URLSessionEngine> engine_;
};

}  // namespace foundation
