#include "Platform/Foundation/URLSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <thread>

#include "Platform/Foundation/FatalError.h"

namespace foundation {

namespace {

using Clock = std::chrono::steady_clock;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

NSError urlError(std::int64_t code, const URL& url, std::string description) {
  AnyDictionary userInfo;
  userInfo[NSURLErrorFailingURLStringErrorKey] = url.absoluteString();
  userInfo[NSLocalizedDescriptionKey] = std::move(description);
  return NSError(NSURLErrorDomain, code, std::move(userInfo));
}

std::int64_t urlErrorCode(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: return URLError::unsupportedURL;
    case CURLE_URL_MALFORMAT: return URLError::badURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return URLError::cannotFindHost;
    case CURLE_COULDNT_CONNECT: return URLError::cannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT: return URLError::timedOut;
    case CURLE_TOO_MANY_REDIRECTS: return URLError::httpTooManyRedirects;
    case CURLE_BAD_CONTENT_ENCODING: return URLError::cannotDecodeContentData;
    case CURLE_FILESIZE_EXCEEDED: return URLError::dataLengthExceedsMaximum;
    case CURLE_PEER_FAILED_VERIFICATION: return URLError::serverCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return URLError::secureConnectionFailed;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return URLError::networkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY: return URLError::badServerResponse;
    default: return URLError::unknown;
  }
}

// A header field may not hold a line break or NUL: libcurl would send the rest as a header of its own.
bool isSafeHeaderText(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool isHeaderName(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && c != ':';
  });
}

void initializeCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) fatalError("libcurl could not be initialised");
  });
}

std::string trimmed(std::string_view text) {
  auto begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

// ----- URLRequest

URLRequest::URLRequest(URL url, CachePolicy cachePolicy, double timeoutInterval)
    : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(60.0) {
  setTimeoutInterval(timeoutInterval);
}

void URLRequest::setTimeoutInterval(double seconds) {
  timeoutInterval_ = std::isfinite(seconds) && seconds > 0 ? seconds : 60.0;
}

std::optional<std::string> URLRequest::value(std::string_view forHTTPHeaderField) const {
  for (const auto& [name, value] : headers_) {
    if (equalsIgnoringCase(name, forHTTPHeaderField)) return value;
  }
  return std::nullopt;
}

void URLRequest::setValue(std::optional<std::string> value, std::string_view forHTTPHeaderField) {
  auto found = std::find_if(headers_.begin(), headers_.end(),
                            [&](const auto& field) { return equalsIgnoringCase(field.first, forHTTPHeaderField); });
  if (!value) {
    if (found != headers_.end()) headers_.erase(found);
  } else if (found != headers_.end()) {
    found->second = std::move(*value);
  } else {
    headers_.emplace_back(std::string(forHTTPHeaderField), std::move(*value));
  }
}

void URLRequest::addValue(std::string_view value, std::string_view forHTTPHeaderField) {
  auto found = std::find_if(headers_.begin(), headers_.end(),
                            [&](const auto& field) { return equalsIgnoringCase(field.first, forHTTPHeaderField); });
  if (found != headers_.end()) {
    found->second += ",";
    found->second += value;
  } else {
    headers_.emplace_back(std::string(forHTTPHeaderField), std::string(value));
  }
}

std::optional<std::string> HTTPURLResponse::value(std::string_view forHTTPHeaderField) const {
  std::optional<std::string> result;
  for (const auto& [name, value] : headerFields_) {
    if (!equalsIgnoringCase(name, forHTTPHeaderField)) continue;
    if (result) {
      *result += ", ";
      *result += value;
    } else {
      result = value;
    }
  }
  return result;
}

// ----- The engine: one multi handle driven by one worker thread.

namespace detail {

// The worker thread holds the engine until its loop has ended, so that stopping never waits for it: a
// completion handler, which runs on the worker thread, may release the last reference to its session.
class URLSessionEngine : public std::enable_shared_from_this<URLSessionEngine> {
 public:
  static std::shared_ptr<URLSessionEngine> create(URLSessionConfiguration configuration) {
    auto engine = std::make_shared<URLSessionEngine>(configuration);
    std::thread([engine] { engine->run(); }).detach();
    return engine;
  }

  explicit URLSessionEngine(URLSessionConfiguration configuration) : configuration_(configuration) {
    initializeCurlOnce();
    multi_ = curl_multi_init();
    if (multi_ == nullptr) fatalError("libcurl could not make a multi handle");
  }

  ~URLSessionEngine() { curl_multi_cleanup(multi_); }

  URLSessionEngine(const URLSessionEngine&) = delete;
  URLSessionEngine& operator=(const URLSessionEngine&) = delete;

  void add(std::shared_ptr<URLSessionDataTask> task) { submit(Command{Command::Kind::add, std::move(task)}); }
  void cancel(std::shared_ptr<URLSessionDataTask> task) { submit(Command{Command::Kind::cancel, std::move(task)}); }

  // Refuses new transfers and has the worker cancel the running ones and end. Idempotent; returns at once.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
  }

 private:
  struct Command {
    enum class Kind { add, cancel } kind;
    std::shared_ptr<URLSessionDataTask> task;
  };

  // What one running request holds while libcurl works on it; touched by the worker thread only.
  struct Transfer {
    std::shared_ptr<URLSessionDataTask> task;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    Data body;
    HTTPHeaderFields responseHeaders;
    std::size_t maximumBodySize = 0;
    bool bodyTooLong = false;
    Clock::duration idleTimeout{};
    Clock::time_point lastActivity;
    curl_off_t lastUploaded = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
      if (easy != nullptr) curl_easy_cleanup(easy);
      if (headers != nullptr) curl_slist_free_all(headers);
    }
  };

  void submit(Command command) {
    auto task = command.task;
    bool refused = false;
    {
      std::lock_guard lock(mutex_);
      refused = stopping_;
      if (!refused) commands_.push_back(std::move(command));
    }
    if (refused) {
      // The session is going away: nothing runs any more.
      task->complete(std::nullopt, nullptr, urlError(URLError::cancelled, task->originalRequest().url(), "cancelled"));
      return;
    }
    curl_multi_wakeup(multi_);
  }

  static std::size_t onBody(char* bytes, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    std::size_t length = size * count;
    transfer->lastActivity = Clock::now();
    if (transfer->body.size() + length > transfer->maximumBodySize) {
      transfer->bodyTooLong = true;
      return 0;  // stops the transfer with a write error
    }
    transfer->body.insert(transfer->body.end(), bytes, bytes + length);
    return length;
  }

  static std::size_t onHeader(char* bytes, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    std::size_t length = size * count;
    transfer->lastActivity = Clock::now();
    std::string_view line(bytes, length);
    if (line.starts_with("HTTP/")) {
      // A new response (after a redirect or an interim 1xx): only the last one's fields are answered.
      transfer->responseHeaders.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
      transfer->responseHeaders.emplace_back(std::string(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return length;
  }

  static int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(context);
    if (uploaded != transfer->lastUploaded) {
      transfer->lastUploaded = uploaded;
      transfer->lastActivity = Clock::now();
    }
    return 0;
  }

  // Makes the easy handle of a task; answers the error that refuses it instead, if any.
  std::optional<NSError> start(const std::shared_ptr<URLSessionDataTask>& task) {
    const URLRequest& request = task->originalRequest();
    const URL& url = request.url();
    if (!url.scheme() || (*url.scheme() != "http" && *url.scheme() != "https")) {
      return urlError(URLError::unsupportedURL, url, "unsupported URL");
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->task = task;
    transfer->maximumBodySize = configuration_.maximumBodySize;
    transfer->idleTimeout = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(request.timeoutInterval()));
    transfer->lastActivity = Clock::now();
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
      if (!isHeaderName(name) || !isSafeHeaderText(value)) {
        return urlError(URLError::badURL, url, "invalid header field " + name);
      }
      // "Name;" sends a field with an empty value; "Name:" would remove it.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      curl_slist* appended = curl_slist_append(transfer->headers, line.c_str());
      if (appended == nullptr) return urlError(URLError::unknown, url, "out of memory");
      transfer->headers = appended;
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return urlError(URLError::unknown, url, "out of memory");
    transfer->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.absoluteString().c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl decodes
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &URLSessionEngine::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &URLSessionEngine::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &URLSessionEngine::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    const std::string& method = request.httpMethod();
    if (request.httpBody()) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.httpBody()->size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.httpBody()->data());
    }
    if (method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method != "GET" || request.httpBody()) {
      if (!request.httpBody() && method == "POST") curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
      if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) return urlError(URLError::unknown, url, "cannot start");
    transfers_.emplace(task->taskIdentifier(), std::move(transfer));
    return std::nullopt;
  }

  void finish(std::uint64_t identifier, std::optional<CURLcode> result) {
    auto found = transfers_.find(identifier);
    if (found == transfers_.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    transfers_.erase(found);
    curl_multi_remove_handle(multi_, transfer->easy);
    const URL& url = transfer->task->originalRequest().url();
    if (!result) {
      transfer->task->complete(std::nullopt, nullptr, urlError(URLError::timedOut, url, "The request timed out."), true);
      return;
    }
    if (*result != CURLE_OK) {
      std::int64_t code = transfer->bodyTooLong ? URLError::dataLengthExceedsMaximum : urlErrorCode(*result);
      std::string description = transfer->errorBuffer[0] != '\0' ? transfer->errorBuffer : curl_easy_strerror(*result);
      transfer->task->complete(std::nullopt, nullptr, urlError(code, url, std::move(description)), true);
      return;
    }
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 100 || status > 999) {
      transfer->task->complete(std::nullopt, nullptr, urlError(URLError::badServerResponse, url, "no HTTP response"), true);
      return;
    }
    char* effective = nullptr;
    curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &effective);
    std::optional<URL> finalURL = effective != nullptr ? URL::string(effective) : std::nullopt;
    auto response = std::make_shared<const HTTPURLResponse>(finalURL.value_or(url), static_cast<int>(status),
                                                            std::move(transfer->responseHeaders));
    transfer->task->complete(std::move(transfer->body), std::move(response), std::nullopt, true);
  }

  void cancelTransfer(const std::shared_ptr<URLSessionDataTask>& task) {
    auto found = transfers_.find(task->taskIdentifier());
    if (found != transfers_.end()) {
      curl_multi_remove_handle(multi_, found->second->easy);
      transfers_.erase(found);
    }
    task->complete(std::nullopt, nullptr, urlError(URLError::cancelled, task->originalRequest().url(), "cancelled"), true);
  }

  // The worker thread's loop.
  void run() {
    std::vector<Command> commands;
    while (true) {
      bool stopping = false;
      {
        std::lock_guard lock(mutex_);
        commands.swap(commands_);
        stopping = stopping_;
      }
      for (Command& command : commands) {
        if (command.kind == Command::Kind::cancel) {
          cancelTransfer(command.task);
        } else if (stopping) {
          cancelTransfer(command.task);
        } else if (auto refused = start(command.task)) {
          command.task->complete(std::nullopt, nullptr, std::move(*refused), true);
        }
      }
      commands.clear();
      if (stopping) {
        while (!transfers_.empty()) {
          auto task = transfers_.begin()->second->task;
          cancelTransfer(task);
        }
        return;
      }

      int running = 0;
      curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        if (transfer != nullptr) finish(transfer->task->taskIdentifier(), message->data.result);
      }

      // Idle time-outs, and how long the poll may sleep before the next one is due.
      auto now = Clock::now();
      auto wait = std::chrono::milliseconds(1000);
      std::vector<std::uint64_t> idle;
      for (const auto& [identifier, transfer] : transfers_) {
        auto deadline = transfer->lastActivity + transfer->idleTimeout;
        if (deadline <= now) {
          idle.push_back(identifier);
        } else {
          wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
        }
      }
      for (std::uint64_t identifier : idle) finish(identifier, std::nullopt);
      if (!idle.empty()) continue;
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::max<std::int64_t>(wait.count(), 1)), nullptr);
    }
  }

  const URLSessionConfiguration configuration_;
  CURLM* multi_ = nullptr;
  std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers_;  // worker thread only
  std::mutex mutex_;
  std::vector<Command> commands_;
  bool stopping_ = false;
};

}  // namespace detail

// ----- URLSessionDataTask

URLSessionDataTask::URLSessionDataTask(std::uint64_t identifier, URLRequest request, CompletionHandler completionHandler,
                                       std::weak_ptr<detail::URLSessionEngine> engine,
                                       std::shared_ptr<dispatch::DispatchQueue> queue)
    : identifier_(identifier),
      request_(std::move(request)),
      engine_(std::move(engine)),
      queue_(std::move(queue)),
      completionHandler_(std::move(completionHandler)) {}

URLSessionDataTask::State URLSessionDataTask::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void URLSessionDataTask::resume() {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::suspended) return;
    state_ = State::running;
    submitted_ = true;
  }
  if (auto engine = engine_.lock()) {
    engine->add(shared_from_this());
  } else {
    complete(std::nullopt, nullptr, urlError(URLError::cancelled, request_.url(), "cancelled"));
  }
}

void URLSessionDataTask::cancel() {
  bool submitted = false;
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::completed || state_ == State::canceling) return;
    state_ = State::canceling;
    submitted = submitted_;
  }
  auto engine = submitted ? engine_.lock() : nullptr;
  if (engine) {
    engine->cancel(shared_from_this());
  } else {
    complete(std::nullopt, nullptr, urlError(URLError::cancelled, request_.url(), "cancelled"));
  }
}

void URLSessionDataTask::complete(std::optional<Data> data, std::shared_ptr<const HTTPURLResponse> response,
                                  std::optional<NSError> error, bool onThisThread) {
  CompletionHandler handler;
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::completed) return;
    state_ = State::completed;
    handler = std::move(completionHandler_);
    completionHandler_ = nullptr;
  }
  if (!handler) return;
  if (onThisThread) {
    // The worker thread takes the queue for the handler (waiting while it runs other blocks): one thread
    // switch less for every request.
    queue_->sync([&] { handler(std::move(data), std::move(response), std::move(error)); });
    return;
  }
  queue_->async([handler = std::move(handler), data = std::move(data), response = std::move(response),
                 error = std::move(error)]() mutable { handler(std::move(data), std::move(response), std::move(error)); });
}

// ----- URLSession

const std::shared_ptr<URLSession>& URLSession::shared() {
  // Never released: tasks may complete while the process exits.
  static const auto* session = new std::shared_ptr<URLSession>(create());
  return *session;
}

std::shared_ptr<URLSession> URLSession::create(URLSessionConfiguration configuration) {
  return std::shared_ptr<URLSession>(new URLSession(configuration));
}

URLSession::URLSession(URLSessionConfiguration configuration)
    : configuration_(configuration),
      queue_(dispatch::DispatchQueue::create("URLSession.delegateQueue", dispatch::QoS::default_)),
      engine_(detail::URLSessionEngine::create(configuration)) {}

URLSession::~URLSession() { engine_->stop(); }

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request,
                                                         URLSessionDataTask::CompletionHandler completionHandler) {
  static std::atomic<std::uint64_t> nextIdentifier{1};
  return std::shared_ptr<URLSessionDataTask>(
      new URLSessionDataTask(nextIdentifier.fetch_add(1, std::memory_order_relaxed), std::move(request),
                             std::move(completionHandler), engine_, queue_));
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URL& url,
                                                         URLSessionDataTask::CompletionHandler completionHandler) {
  return dataTask(URLRequest(url), std::move(completionHandler));
}

void URLSession::invalidateAndCancel() { engine_->stop(); }

}  // namespace foundation
