#pragma once

// A real HTTP server on 127.0.0.1 (a port of its own) for the tests of HTTP clients: it records every
// request it receives and answers with the handler of the request's path. Handlers run on the server's
// threads; `hold` makes a handler wait until `release` (or the server's end), to stall a client.
// Tests that include it link cpp-httplib (and zlib for `gzip`).

#include <httplib.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct RecordedRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;  // names compare without case

  // The values of a header field in the order received.
  std::vector<std::string> values(const std::string& name) const {
    std::vector<std::string> result;
    auto [begin, end] = headers.equal_range(name);
    for (auto it = begin; it != end; ++it) result.push_back(it->second);
    return result;
  }
};

class LoopbackHTTPServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  LoopbackHTTPServer() {
    // One request per connection: a client that keeps connections open (a shared session) would
    // otherwise hold the server's end for its keep-alive time.
    server_.set_keep_alive_max_count(1);
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
    server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // The socket listens already; only `stop` needs the accept loop to be running.
    while (!server_.is_running()) std::this_thread::yield();
  }

  ~LoopbackHTTPServer() {
    release();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
  LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port><path>"
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Answers requests for `path` with `handler`; paths without a handler get 404.
  void on(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
  }
  // Answers `path` with a status, a body and a content type.
  void reply(const std::string& path, int status, std::string body = {}, std::string contentType = "text/plain") {
    on(path, [status, body = std::move(body), contentType = std::move(contentType)](const httplib::Request&,
                                                                                 httplib::Response& response) {
      response.status = status;
      if (!body.empty() || status == 200) response.set_content(body, contentType.c_str());
    });
  }
  // Requests for `path` wait, unanswered, until `release`.
  void hold(const std::string& path) {
    on(path, [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      ++held_;
      released_.wait_for(lock, std::chrono::seconds(30), [this] { return releasedAll_; });
      response.status = 200;
      response.set_content("late", "text/plain");
    });
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      releasedAll_ = true;
    }
    released_.notify_all();
  }
  // How many requests are waiting in `hold` handlers (and have waited).
  int heldCount() const {
    std::lock_guard lock(mutex_);
    return held_;
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // `bytes` compressed in the gzip format.
  static std::string gzip(const std::string& bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("deflateInit2");
    }
    std::string output(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    int status = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate");
    output.resize(stream.total_out);
    return output;
  }

 private:
  void answer(const httplib::Request& request, httplib::Response& response) {
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(RecordedRequest{request.method, request.path, request.headers});
      auto found = handlers_.find(request.path);
      if (found != handlers_.end()) handler = found->second;
    }
    if (handler) {
      handler(request, response);
    } else {
      response.status = 404;
    }
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool releasedAll_ = false;
  int held_ = 0;
  std::map<std::string, Handler> handlers_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace testsupport
