#include "Platform/Foundation/URLSession.h"

#include <curl/curl.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_set>

#include "Platform/Foundation/Detail/CurlResults.h"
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

// ----- The engine: one multi handle, driven by its transfer thread and by the threads that start tasks.

namespace detail {

// The engine's two threads hold it until they have ended, so that stopping never waits for them: a
// completion handler may release the last reference to its session while they still run.
class URLSessionEngine : public std::enable_shared_from_this<URLSessionEngine> {
 public:
  static std::shared_ptr<URLSessionEngine> create(URLSessionConfiguration configuration) {
    auto engine = std::make_shared<URLSessionEngine>(configuration);
    for (int thread = 0; thread < 2; ++thread) std::thread([engine] { engine->serve(); }).detach();
    return engine;
  }

  explicit URLSessionEngine(URLSessionConfiguration configuration) : configuration_(configuration) {
    initializeCurlOnce();
    multi_ = curl_multi_init();
    if (multi_ == nullptr) fatalError("libcurl could not make a multi handle");
    poller_ = epoll_create1(EPOLL_CLOEXEC);
    wakeUp_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (poller_ < 0 || wakeUp_ < 0) fatalError("the URL session could not make its poller");
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wakeUp_;
    if (epoll_ctl(poller_, EPOLL_CTL_ADD, wakeUp_, &event) != 0)
      fatalError("the URL session could not make its poller");
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &URLSessionEngine::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &URLSessionEngine::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    // libcurl's own limit follows the transfers running: the connections of a burst would be closed as
    // it ends, and opened again by the next one.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kIdleConnections);
    // With a resolver thread of its own, libcurl never blocks the thread that starts a transfer.
    const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
    startsOnSubmitter_ = version != nullptr && (version->features & CURL_VERSION_ASYNCHDNS) != 0;
  }

  ~URLSessionEngine() {
    for (CURL* easy : spareHandles_) curl_easy_cleanup(easy);
    for (CURL* easy : unresetHandles_) curl_easy_cleanup(easy);
    curl_multi_cleanup(multi_);  // tells the socket callback of the sockets it closes
    close(wakeUp_);
    close(poller_);
  }

  URLSessionEngine(const URLSessionEngine&) = delete;
  URLSessionEngine& operator=(const URLSessionEngine&) = delete;

  void setPassHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    passHook_ = std::move(hook);
  }

  void add(std::shared_ptr<URLSessionDataTask> task) { submit(Command{Command::Kind::add, std::move(task)}); }
  void cancel(std::shared_ptr<URLSessionDataTask> task) { submit(Command{Command::Kind::cancel, std::move(task)}); }

  // Refuses new transfers and has the worker cancel the running ones and end. Idempotent; returns at once.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wakeTransferThread();
    turn_.notify_one();  // in case no thread has the turn
  }

 private:
  struct Command {
    enum class Kind { add, cancel } kind;
    std::shared_ptr<URLSessionDataTask> task;
  };

  // Why a callback stopped a transfer (libcurl then reports a write error).
  enum class Refusal { none, bodyTooLong, announcedTooLong, tooManyHeaderFields, headerBlockTooLarge };

  // What one running request holds while libcurl works on it; touched under multiMutex_ only.
  struct Transfer {
    std::shared_ptr<URLSessionDataTask> task;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    Data body;
    HTTPHeaderFields responseHeaders;
    std::size_t maximumBodySize = 0;
    bool headRequest = false;
    Refusal refusal = Refusal::none;
    std::optional<std::uint64_t> announcedLength;
    // The current answer's header block: its size, and what its fields say about the body.
    std::size_t headerBlockSize = 0;
    bool bodyEncoded = false;
    bool redirects = false;
    // No complete header block of the final answer yet (an interim or redirect answer is not final).
    bool awaitingHeaders = true;
    Clock::duration idleTimeout{};
    // When the transfer was last seen moving (see `movedSinceLastLook`), and libcurl's counts then.
    Clock::time_point lastProgress;
    std::array<curl_off_t, 5> counts{};
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
      if (easy != nullptr) curl_easy_cleanup(easy);
      if (headers != nullptr) curl_slist_free_all(headers);
    }
  };

  // A new plain-HTTP transfer of an idle session starts on the calling thread: its request goes out at
  // once (a non-blocking send; the name is looked up on libcurl's resolver thread), without waiting for
  // the transfer thread to wake, which then only reads the answer. A request over TLS always starts on
  // the transfer thread: its handshake, and the session's first load of the certificate store, are work
  // the caller must not wait for. While other transfers run (or the multi handle is busy), and for a
  // cancellation, the command waits for the transfer thread's next pass, which starts all that has come
  // meanwhile.
  void submit(Command command) {
    auto task = command.task;
    const auto& scheme = task->originalRequest().url().scheme();
    const bool plain = scheme && scheme->size() == 4 && strncasecmp(scheme->c_str(), "http", 4) == 0;
    std::unique_lock multi(multiMutex_, std::defer_lock);
    // Holding the multi handle, a session seen running cannot end before the transfer has started: the
    // transfer thread ends it in a pass, which cancels what it finds.
    bool direct = command.kind == Command::Kind::add && plain && startsOnSubmitter_ && multi.try_lock() &&
                  transfers_.empty();
    bool refused = false;
    bool unwatched = false;  // no thread has the turn: the one standing by takes it
    {
      std::lock_guard lock(mutex_);
      refused = stopping_;
      direct = direct && commands_.empty();
      if (!refused && !direct) commands_.push_back(std::move(command));
      unwatched = !transferThreadTaken_;
    }
    if (multi.owns_lock() && !direct) multi.unlock();
    if (refused) {
      if (direct) multi.unlock();
      // The session is going away: nothing runs any more.
      task->complete(std::nullopt, nullptr, urlError(URLError::cancelled, task->originalRequest().url(), "cancelled"));
      return;
    }
    if (direct) {
      startNow(task);
      multi.unlock();
    } else {
      wakeTransferThread();
    }
    if (unwatched) turn_.notify_one();
  }

  // Starts a transfer on the submitting thread (holding the multi handle): libcurl sends its request
  // now. The transfer thread is woken only if it must look earlier than it means to.
  void startNow(const std::shared_ptr<URLSessionDataTask>& task) {
    if (auto refused = start(task)) {
      task->complete(std::nullopt, nullptr, std::move(*refused));
      return;
    }
    auto due = Clock::time_point::max();
    auto found = transfers_.find(task->taskIdentifier());
    if (found != transfers_.end()) due = found->second->lastProgress + found->second->idleTimeout;
    // A deadline that has come is gone: libcurl sets the next one, if any, through the timer callback.
    for (int round = 0; round < 4 && curlDeadline_ && *curlDeadline_ <= Clock::now(); ++round) {
      curlDeadline_.reset();
      int running = 0;
      curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    }
    if (curlDeadline_) due = std::min(due, *curlDeadline_);
    // Whatever ended meanwhile (a refused connection) completes on the callback queue.
    readMessages();
    if (due < plannedWake_) wakeTransferThread();
  }

  void wakeTransferThread() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(wakeUp_, &one, sizeof one);
  }

  // libcurl's interest in a socket, kept in the poller (registered on the thread that holds the multi
  // handle, seen by the transfer thread while it waits). A socket leaves the poller as soon as libcurl
  // lets go of it: libcurl may close it next, and its number then belongs to whoever opens a file.
  static int onSocket(CURL*, curl_socket_t socket, int what, void* context, void*) {
    auto* engine = static_cast<URLSessionEngine*>(context);
    if (what == CURL_POLL_REMOVE) {
      if (engine->sockets_.erase(socket) != 0) epoll_ctl(engine->poller_, EPOLL_CTL_DEL, socket, nullptr);
      return 0;
    }
    epoll_event event{};
    event.events = (what & CURL_POLL_IN ? EPOLLIN : 0u) | (what & CURL_POLL_OUT ? EPOLLOUT : 0u);
    event.data.fd = socket;
    bool added = engine->sockets_.insert(socket).second;
    // The other way round when the poller disagrees (a socket closed without a word from libcurl, whose
    // number came back for a new one).
    int operation = added ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
    if (epoll_ctl(engine->poller_, operation, socket, &event) != 0) {
      epoll_ctl(engine->poller_, added ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, socket, &event);
    }
    return 0;
  }

  // What a pass that ends transfers leaves for after its completions: the handles of ended transfers are
  // reset for reuse. Holding the multi handle; done at the start of every pass and before the transfer
  // thread waits.
  void tidyUp() {
    for (CURL* easy : unresetHandles_) {
      curl_easy_reset(easy);
      spareHandles_.push_back(easy);
    }
    unresetHandles_.clear();
  }

  // When libcurl next wants to be called without socket activity (none: -1).
  static int onTimer(CURLM*, long milliseconds, void* context) {
    auto* engine = static_cast<URLSessionEngine*>(context);
    if (milliseconds < 0) {
      engine->curlDeadline_.reset();
    } else {
      engine->curlDeadline_ = Clock::now() + std::chrono::milliseconds(milliseconds);
    }
    return 0;
  }

  // Finishes the transfers libcurl reports ended.
  void readMessages() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      if (transfer != nullptr) finish(transfer->task->taskIdentifier(), message->data.result);
    }
  }

  static std::size_t onBody(char* bytes, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    std::size_t length = size * count;
    transfer->lastProgress = Clock::now();
    Data& body = transfer->body;
    if (body.size() + length > transfer->maximumBodySize) {
      transfer->refusal = Refusal::bodyTooLong;
      return 0;  // stops the transfer with a write error
    }
    // The buffer grows with what arrives, by doubling, but never past the limit.
    if (body.size() + length > body.capacity()) {
      body.reserve(std::min(std::max(body.capacity() * 2, body.size() + length), transfer->maximumBodySize));
    }
    body.insert(body.end(), bytes, bytes + length);
    return length;
  }

  // The end of a header block: whether the answer is final, and whether its announced body fits.
  static bool endHeaderBlock(Transfer& transfer) {
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if ((status >= 100 && status < 200) || (transfer.redirects && status >= 300 && status < 400)) {
      return true;  // another answer follows: an interim one's, or that of the redirect's target
    }
    transfer.awaitingHeaders = false;
    bool hasBody = !transfer.headRequest && status != 204 && status != 304;
    // An encoded body's length says little about its decoded one: that is counted as it arrives.
    if (hasBody && !transfer.bodyEncoded && transfer.announcedLength &&
        *transfer.announcedLength > transfer.maximumBodySize) {
      transfer.refusal = Refusal::announcedTooLong;
      return false;
    }
    return true;
  }

  static std::size_t onHeader(char* bytes, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    std::size_t length = size * count;
    transfer->lastProgress = Clock::now();
    std::string_view line(bytes, length);
    if (line.starts_with("HTTP/")) {
      // A new answer (after a redirect or an interim 1xx): only the last one's fields are answered.
      transfer->responseHeaders.clear();
      transfer->headerBlockSize = 0;
      transfer->announcedLength.reset();
      transfer->bodyEncoded = false;
      transfer->redirects = false;
      transfer->awaitingHeaders = true;
    }
    transfer->headerBlockSize += length;
    if (transfer->headerBlockSize > URLSessionConfiguration::maximumHeaderBlockSize) {
      transfer->refusal = Refusal::headerBlockTooLarge;
      return 0;
    }
    if (line == "\r\n" || line == "\n") return endHeaderBlock(*transfer) ? length : 0;
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return length;
    if (transfer->responseHeaders.size() == URLSessionConfiguration::maximumHeaderFields) {
      transfer->refusal = Refusal::tooManyHeaderFields;
      return 0;
    }
    std::string_view name = line.substr(0, colon);
    std::string value = trimmed(line.substr(colon + 1));
    if (equalsIgnoringCase(name, "Content-Length")) {
      std::uint64_t announced = 0;
      auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), announced);
      // libcurl itself refuses a length that does not read as a number.
      if (failure == std::errc() && end == value.data() + value.size()) transfer->announcedLength = announced;
      if (failure == std::errc::result_out_of_range) transfer->announcedLength = UINT64_MAX;
    } else if (equalsIgnoringCase(name, "Content-Encoding") || equalsIgnoringCase(name, "Transfer-Encoding")) {
      // A chunked body's length is not the announced one; a decoded body's is counted as it arrives.
      if (!equalsIgnoringCase(value, "identity")) transfer->bodyEncoded = true;
    } else if (equalsIgnoringCase(name, "Location")) {
      transfer->redirects = true;
    }
    transfer->responseHeaders.emplace_back(std::string(name), std::move(value));
    return length;
  }

  // Whether libcurl counts more done for the transfer than when this was last asked: a connection made,
  // request or body bytes sent, header or body bytes received (a line still incomplete, or compressed
  // bytes not yet decoded, reach no callback).
  static bool movedSinceLastLook(Transfer& transfer) {
    std::array<curl_off_t, 5> counts{};
    long requestSize = 0;
    long headerSize = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_CONNECT_TIME_T, &counts[0]);
    curl_easy_getinfo(transfer.easy, CURLINFO_REQUEST_SIZE, &requestSize);
    curl_easy_getinfo(transfer.easy, CURLINFO_HEADER_SIZE, &headerSize);
    curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_UPLOAD_T, &counts[3]);
    curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_DOWNLOAD_T, &counts[4]);
    counts[1] = requestSize;
    counts[2] = headerSize;
    bool moved = counts != transfer.counts;
    transfer.counts = counts;
    return moved;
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
    transfer->headRequest = request.httpMethod() == "HEAD";
    transfer->idleTimeout = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(request.timeoutInterval()));
    transfer->lastProgress = Clock::now();
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
      if (!isHeaderName(name) || !isSafeHeaderText(value)) {
        return urlError(URLError::badURL, url, "invalid header field " + name);
      }
      // "Name;" sends a field with an empty value; "Name:" would remove it.
      std::string line = value.empty() ? name + ";" : std::string(name).append(": ").append(value);
      curl_slist* appended = curl_slist_append(transfer->headers, line.c_str());
      if (appended == nullptr) return urlError(URLError::unknown, url, "out of memory");
      transfer->headers = appended;
    }
    CURL* easy = takeHandle();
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

  // An easy handle for a new transfer: a spare one, reset, if there is one.
  CURL* takeHandle() {
    if (spareHandles_.empty() && !unresetHandles_.empty()) {
      CURL* easy = unresetHandles_.back();
      unresetHandles_.pop_back();
      curl_easy_reset(easy);
      return easy;
    }
    if (spareHandles_.empty()) return curl_easy_init();
    CURL* easy = spareHandles_.back();
    spareHandles_.pop_back();
    return easy;
  }

  // Takes a finished transfer's handle out of the multi handle and keeps it for the next transfer (reset
  // at the next tidy-up; meanwhile it writes into nothing of the ended transfer's).
  void retire(Transfer& transfer) {
    curl_multi_remove_handle(multi_, transfer.easy);
    if (spareHandles_.size() + unresetHandles_.size() < kSpareHandles) {
      curl_easy_setopt(transfer.easy, CURLOPT_ERRORBUFFER, nullptr);
      unresetHandles_.push_back(std::exchange(transfer.easy, nullptr));
    }
  }

  void finish(std::uint64_t identifier, std::optional<CURLcode> result) {
    auto found = transfers_.find(identifier);
    if (found == transfers_.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    transfers_.erase(found);
    deliver(*transfer, result);
    retire(*transfer);
  }

  // Completes a task: kept for the hand-off when this pass hands its completions over, else submitted
  // to the callback queue at once.
  void completeTask(const std::shared_ptr<URLSessionDataTask>& task, std::optional<Data> data,
                    std::shared_ptr<const HTTPURLResponse> response, std::optional<NSError> error) {
    if (handingOff_ == nullptr) {
      task->complete(std::move(data), std::move(response), std::move(error));
    } else if (auto block = task->takeCompletion(std::move(data), std::move(response), std::move(error))) {
      handingOff_->push_back(Completion{task->queue_, std::move(block)});
    }
  }

  // Completes the task of a transfer that has ended: with `result`, or by its idle time-out.
  void deliver(Transfer& transfer, std::optional<CURLcode> result) {
    const URL& url = transfer.task->originalRequest().url();
    if (!result) {
      completeTask(transfer.task, std::nullopt, nullptr, urlError(URLError::timedOut, url, "The request timed out."));
      return;
    }
    if (*result != CURLE_OK) {
      completeTask(transfer.task, std::nullopt, nullptr, failure(transfer, *result));
      return;
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 100 || status > 999) {
      completeTask(transfer.task, std::nullopt, nullptr,
                   urlError(URLError::badServerResponse, url, "no HTTP response"));
      return;
    }
    char* effective = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &effective);
    // Without a redirect the final address is the request's own.
    std::optional<URL> finalURL;
    if (effective != nullptr && url.absoluteString() != effective) finalURL = URL::string(effective);
    auto response = std::make_shared<const HTTPURLResponse>(finalURL.value_or(url), static_cast<int>(status),
                                                            std::move(transfer.responseHeaders));
    completeTask(transfer.task, std::move(transfer.body), std::move(response), std::nullopt);
  }

  // The error of a transfer that libcurl ended with `result`.
  NSError failure(const Transfer& transfer, CURLcode result) const {
    const URL& url = transfer.task->originalRequest().url();
    const std::string limit = std::to_string(configuration_.maximumBodySize);
    switch (transfer.refusal) {
      case Refusal::bodyTooLong:
        return urlError(URLError::dataLengthExceedsMaximum, url,
                        "The body is longer than the limit of " + limit + " bytes.");
      case Refusal::announcedTooLong:
        return urlError(URLError::dataLengthExceedsMaximum, url,
                        "The announced body of " + std::to_string(transfer.announcedLength.value_or(0)) +
                            " bytes is longer than the limit of " + limit + " bytes.");
      case Refusal::tooManyHeaderFields:
        return urlError(URLError::badServerResponse, url,
                        "The server's answer has more than " +
                            std::to_string(URLSessionConfiguration::maximumHeaderFields) + " header fields.");
      case Refusal::headerBlockTooLarge:
        return urlError(URLError::badServerResponse, url,
                        "The server's header block is larger than " +
                            std::to_string(URLSessionConfiguration::maximumHeaderBlockSize) + " bytes.");
      case Refusal::none:
        break;
    }
    std::string description = transfer.errorBuffer[0] != '\0' ? transfer.errorBuffer : curl_easy_strerror(result);
    // While the answer is read: the request went out, no final header block came back, and the address
    // is still one of HTTP (a redirect to another scheme is refused as such).
    long requestSize = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_REQUEST_SIZE, &requestSize);
    char* effective = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &effective);
    std::string_view address = effective != nullptr ? effective : "";
    bool httpAddress = address.size() > 5 &&
                       (equalsIgnoringCase(address.substr(0, 5), "http:") ||
                        (address.size() > 6 && equalsIgnoringCase(address.substr(0, 6), "https:")));
    bool whileAnswering = requestSize > 0 && transfer.awaitingHeaders && httpAddress;
    std::int64_t code = urlErrorCode(result, whileAnswering);
    if (code == URLError::badServerResponse && result == CURLE_UNSUPPORTED_PROTOCOL) {
      description = "The server's answer is not HTTP (" + description + ").";
    } else if (code == URLError::badServerResponse && result == CURLE_OUT_OF_MEMORY) {
      description = "The server's answer has a header line longer than 100 KiB (" + description + ").";
    }
    return urlError(code, url, std::move(description));
  }

  void cancelTransfer(const std::shared_ptr<URLSessionDataTask>& task) {
    auto found = transfers_.find(task->taskIdentifier());
    if (found != transfers_.end()) {
      retire(*found->second);
      transfers_.erase(found);
    }
    task->complete(std::nullopt, nullptr, urlError(URLError::cancelled, task->originalRequest().url(), "cancelled"));
  }

  // Completions that a pass hands over, each with the queue it runs on.
  struct Completion {
    std::shared_ptr<dispatch::DispatchQueue> queue;
    std::function<void()> block;
  };

  // The body of each of the engine's two threads. One of them at a time is the transfer thread and runs
  // `run`; the other stands by. A pass that completes tasks while the other thread stands by ends the
  // turn: the other thread takes over the transfers, and this one runs the completions on the callback
  // queue (as its turn there comes, on this thread, which no longer drives transfers). Without a thread
  // standing by, completions are submitted to the callback queue, so that a slow one never holds up the
  // transfers. The hand-off spares the completions the wake-up of a callback-queue thread. The other
  // thread is woken only when there is something to watch: transfers in flight, commands, the stop; a
  // transfer started while no thread has the turn wakes it itself.
  void serve() {
    bool turn = false;
    while (true) {
      if (!turn) {
        std::unique_lock lock(mutex_);
        ++standingBy_;
        turn_.wait(lock, [this] { return !transferThreadTaken_ || ended_; });
        --standingBy_;
        if (ended_) return;
        transferThreadTaken_ = true;
      }
      HandOff handOff = run();
      if (handOff.ended) {
        turn_.notify_all();
        return;
      }
      if (handOff.wakeOther) turn_.notify_one();
      for (Completion& completion : handOff.completions) completion.queue->sync(completion.block);
      // Quick completions end before the other thread is up: this one then takes the transfers back,
      // and the next request does not wait for that thread's wake-up.
      std::lock_guard lock(mutex_);
      if (ended_) return;
      turn = !transferThreadTaken_;
      if (turn) transferThreadTaken_ = true;
    }
  }

  // What a turn at the transfers ends with: completions for this thread to run (the turn is given up),
  // whether the other thread must take the turn meanwhile, or the engine's end.
  struct HandOff {
    std::vector<Completion> completions;
    bool wakeOther = false;
    bool ended = false;
  };

  // The transfer thread's loop, until a pass has completions to hand over or the engine has stopped. A
  // pass holds the multi handle; the wait between passes does not, so that a submitting thread can start
  // its transfer meanwhile. The turn is given up while the multi handle is held: a transfer started
  // after that sees that nobody watches.
  HandOff run() {
    std::vector<Command> commands;
    std::function<void()> passHook;
    std::vector<Completion> completions;
    std::vector<epoll_event> events;
    while (true) {
      std::unique_lock multi(multiMutex_);
      // Whatever had arrived when the pass began is read in it (room for every socket, and the wake-up):
      // a transfer that has not moved since longer than its idle time before then got nothing from its
      // server, however long the thread was held up between passes. The wake-up is taken before the
      // commands, so that none is missed.
      tidyUp();
      const auto passBegan = Clock::now();
      events.resize(sockets_.size() + 1);
      int ready = epoll_wait(poller_, events.data(), static_cast<int>(events.size()), 0);
      bool stopping = false;
      {
        std::lock_guard lock(mutex_);
        for (int index = 0; index < ready; ++index) {
          if (events[static_cast<std::size_t>(index)].data.fd != wakeUp_) continue;
          std::uint64_t count = 0;
          [[maybe_unused]] auto read = ::read(wakeUp_, &count, sizeof count);
        }
        commands.swap(commands_);
        stopping = stopping_;
        passHook = passHook_;
        handingOff_ = standingBy_ > 0 && !stopping ? &completions : nullptr;
      }
      for (Command& command : commands) {
        if (command.kind == Command::Kind::cancel || stopping) {
          cancelTransfer(command.task);
        } else if (auto refused = start(command.task)) {
          command.task->complete(std::nullopt, nullptr, std::move(*refused));
        }
      }
      commands.clear();
      if (stopping) {
        while (!transfers_.empty()) {
          auto task = transfers_.begin()->second->task;
          cancelTransfer(task);
        }
        plannedWake_ = Clock::time_point::min();
        std::lock_guard lock(mutex_);
        ended_ = true;
        transferThreadTaken_ = false;
        return HandOff{{}, false, true};
      }

      int running = 0;
      for (int index = 0; index < ready; ++index) {
        const epoll_event& event = events[static_cast<std::size_t>(index)];
        if (event.data.fd == wakeUp_) continue;
        int mask = (event.events & EPOLLIN ? CURL_CSELECT_IN : 0) | (event.events & EPOLLOUT ? CURL_CSELECT_OUT : 0) |
                   (event.events & (EPOLLERR | EPOLLHUP) ? CURL_CSELECT_ERR : 0);
        curl_multi_socket_action(multi_, event.data.fd, mask, &running);
      }
      if (curlDeadline_ && *curlDeadline_ <= Clock::now()) {
        curlDeadline_.reset();
        curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
      }
      readMessages();
      if (passHook) passHook();

      // Idle time-outs, and how long the wait may last before the next one is due.
      const auto now = Clock::now();
      auto wait = std::chrono::milliseconds(1000);
      std::vector<std::uint64_t> idle;
      for (const auto& [identifier, transfer] : transfers_) {
        auto deadline = transfer->lastProgress + transfer->idleTimeout;
        if (deadline <= passBegan && movedSinceLastLook(*transfer)) {
          // It moved in a way no callback saw, at some moment since the last look: from now on.
          transfer->lastProgress = now;
          deadline = now + transfer->idleTimeout;
        }
        if (deadline <= passBegan) {
          idle.push_back(identifier);
        } else {
          // A deadline that passed during this pass is judged by the next one, at once.
          wait = std::min(
              wait, std::chrono::ceil<std::chrono::milliseconds>(std::max(deadline - now, Clock::duration::zero())));
        }
      }
      for (std::uint64_t identifier : idle) finish(identifier, std::nullopt);
      handingOff_ = nullptr;
      if (!completions.empty()) {
        // Whoever takes the turn next begins with a pass.
        plannedWake_ = Clock::time_point::min();
        std::lock_guard lock(mutex_);
        transferThreadTaken_ = false;
        bool watch = !transfers_.empty() || !commands_.empty() || stopping_;
        return HandOff{std::move(completions), watch, false};
      }
      if (!idle.empty()) continue;
      if (curlDeadline_) {
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(
                                  std::max(*curlDeadline_ - now, Clock::duration::zero())));
      }
      plannedWake_ = now + wait;
      tidyUp();
      multi.unlock();
      epoll_wait(poller_, events.data(), static_cast<int>(events.size()), static_cast<int>(wait.count()));
    }
  }

  const URLSessionConfiguration configuration_;
  CURLM* multi_ = nullptr;
  // Easy handles kept for reuse: a new one costs more to set up than a reset one.
  static constexpr std::size_t kSpareHandles = 16;
  // Open connections kept for reuse while idle (each until its server or libcurl's idle limit closes it).
  static constexpr long kIdleConnections = 32;

  // The multi handle, and what its callbacks and passes touch (held by a pass, or by a submitting thread
  // that starts a transfer).
  std::mutex multiMutex_;
  std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers_;
  std::vector<CURL*> spareHandles_;
  std::vector<CURL*> unresetHandles_;              // of ended transfers, until the next tidy-up
  std::optional<Clock::time_point> curlDeadline_;  // when libcurl wants to be called next, if ever
  // Until when the transfer thread waits, unless woken (min while no wait is planned: a pass comes).
  Clock::time_point plannedWake_ = Clock::time_point::min();
  int poller_ = -1;  // the sockets libcurl watches, and the wake-up
  int wakeUp_ = -1;
  std::unordered_set<int> sockets_;  // in the poller
  bool startsOnSubmitter_ = false;

  std::mutex mutex_;
  std::vector<Command> commands_;
  bool stopping_ = false;
  std::function<void()> passHook_;
  // The turn of the engine's threads: whether one runs the transfers, how many stand by, and whether
  // the engine has ended (guarded by mutex_).
  std::condition_variable turn_;
  bool transferThreadTaken_ = false;
  int standingBy_ = 0;
  bool ended_ = false;
  // Where the current pass keeps its completions for the hand-off, or null (under multiMutex_).
  std::vector<Completion>* handingOff_ = nullptr;
};

void setTransferPassHook(URLSession& session, std::function<void()> hook) {
  session.engine_->setPassHook(std::move(hook));
}

}  // namespace detail

// ----- URLSessionDataTask

URLSessionDataTask::URLSessionDataTask(std::uint64_t identifier, URLRequest request,
                                       CompletionHandler completionHandler,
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

std::function<void()> URLSessionDataTask::takeCompletion(std::optional<Data> data,
                                                         std::shared_ptr<const HTTPURLResponse> response,
                                                         std::optional<NSError> error) {
  CompletionHandler handler;
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::completed) return nullptr;
    state_ = State::completed;
    handler = std::move(completionHandler_);
    completionHandler_ = nullptr;
  }
  if (!handler) return nullptr;
  return [handler = std::move(handler), data = std::move(data), response = std::move(response),
          error = std::move(error)]() mutable { handler(std::move(data), std::move(response), std::move(error)); };
}

void URLSessionDataTask::complete(std::optional<Data> data, std::shared_ptr<const HTTPURLResponse> response,
                                  std::optional<NSError> error) {
  // Always a block of its own: the transfer thread never waits for a handler, so a slow one holds up
  // neither the other transfers nor their idle time-outs.
  if (auto block = takeCompletion(std::move(data), std::move(response), std::move(error)))
    queue_->async(std::move(block));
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
