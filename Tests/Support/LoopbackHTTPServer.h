#pragma once

// Servers on 127.0.0.1 (a port of their own) for the tests of HTTP clients.
//
// `LoopbackHTTPServer` is a real HTTP server: it records every request it receives and answers with the
// handler of the request's path. Handlers run on the server's threads; `hold` makes a handler wait until
// `release` (or the server's end), to stall a client. Tests that include it link cpp-httplib (and zlib
// for `gzip`).
//
// `HostileHTTPServer` answers with whatever bytes a test scripts, HTTP or not: it drops, resets or stalls
// connections, streams without end, and serves a thousand connections at once from one thread.

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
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
    server_.Get(".*",
                [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
    server_.Post(".*",
                 [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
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

class HostileHTTPServer {
 public:
  HostileHTTPServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("cannot make a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 4096) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(listener_);
      throw std::runtime_error("cannot listen on a loopback port");
    }
    port_ = ntohs(address.sin_port);
    if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
      ::close(listener_);
      throw std::runtime_error("cannot make a pipe");
    }
    thread_ = std::thread([this] { run(); });
  }

  ~HostileHTTPServer() {
    stopping_ = true;
    [[maybe_unused]] auto written = ::write(wake_[1], "x", 1);
    thread_.join();
    for (auto& connection : connections_) ::close(connection.fd);
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }

  HostileHTTPServer(const HostileHTTPServer&) = delete;
  HostileHTTPServer& operator=(const HostileHTTPServer&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Requests for `path` get `bytes`, then the connection closes (with no bytes: closes unanswered).
  void raw(const std::string& path, std::string bytes) { script(path, Answer::Kind::close, std::move(bytes)); }
  // Requests for `path` get `head`, then filler bytes without end, until the client leaves.
  void endless(const std::string& path, std::string head) { script(path, Answer::Kind::endless, std::move(head)); }
  // Requests for `path` get `head` (possibly nothing), then nothing more, until the client leaves.
  void stall(const std::string& path, std::string head = {}) { script(path, Answer::Kind::stall, std::move(head)); }
  // Requests for `path` get their connection reset.
  void reset(const std::string& path) { script(path, Answer::Kind::reset, {}); }

  // Requests read in full so far.
  int requestCount() const { return requests_.load(); }

  // "HTTP/1.1 200 OK" with `count` extra header fields and an empty body.
  static std::string manyHeaderFields(int count) {
    std::string answer = "HTTP/1.1 200 OK\r\n";
    for (int field = 0; field < count; ++field)
      answer += "F" + std::to_string(field) + ": v\r\n";  // short: 20,000 of them stay below 256 KiB
    return answer + "Content-Length: 0\r\n\r\n";
  }

 private:
  struct Answer {
    enum class Kind { close, endless, stall, reset } kind;
    std::string head;
  };
  struct Connection {
    int fd;
    std::string request;
    std::shared_ptr<const Answer> answer;  // set once the request has been read
    std::size_t written = 0;
  };

  void script(const std::string& path, Answer::Kind kind, std::string head) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::make_shared<const Answer>(Answer{kind, std::move(head)});
  }

  std::shared_ptr<const Answer> answerFor(const std::string& request) {
    auto begin = request.find(' ');
    auto end = begin == std::string::npos ? begin : request.find(' ', begin + 1);
    std::string path = end == std::string::npos ? std::string() : request.substr(begin + 1, end - begin - 1);
    std::lock_guard lock(mutex_);
    auto found = answers_.find(path);
    if (found != answers_.end()) return found->second;
    static const auto notFound = std::make_shared<const Answer>(
        Answer{Answer::Kind::close, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"});
    return notFound;
  }

  // Reads what the client sent; answers whether the connection is still open.
  bool readFrom(Connection& connection) {
    char buffer[4096];
    while (true) {
      ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
      if (got == 0) return false;
      if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      if (connection.answer) continue;  // what follows the request is not looked at
      connection.request.append(buffer, static_cast<std::size_t>(got));
      if (connection.request.find("\r\n\r\n") == std::string::npos) continue;
      connection.answer = answerFor(connection.request);
      ++requests_;
      if (connection.answer->kind == Answer::Kind::reset) {
        linger hard{1, 0};
        ::setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        return false;
      }
    }
  }

  // Writes what the answer has left; answers whether the connection is still open.
  bool writeTo(Connection& connection) {
    static const std::string filler(64 * 1024, 'x');
    const Answer& answer = *connection.answer;
    while (true) {
      const std::string* source = &answer.head;
      std::size_t offset = connection.written;
      if (offset >= answer.head.size()) {
        if (answer.kind == Answer::Kind::close) return false;
        if (answer.kind != Answer::Kind::endless) return true;
        source = &filler;
        offset = (offset - answer.head.size()) % filler.size();
      }
      ssize_t sent = ::send(connection.fd, source->data() + offset, source->size() - offset, MSG_NOSIGNAL);
      if (sent < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      connection.written += static_cast<std::size_t>(sent);
    }
  }

  bool wantsToWrite(const Connection& connection) const {
    if (!connection.answer) return false;
    return connection.answer->kind == Answer::Kind::endless || connection.answer->kind == Answer::Kind::close ||
           connection.written < connection.answer->head.size();
  }

  void run() {
    std::vector<pollfd> watched;
    while (!stopping_) {
      watched.assign({pollfd{wake_[0], POLLIN, 0}, pollfd{listener_, POLLIN, 0}});
      for (const Connection& connection : connections_) {
        watched.push_back(
            pollfd{connection.fd, static_cast<short>(POLLIN | (wantsToWrite(connection) ? POLLOUT : 0)), 0});
      }
      if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) return;
      std::vector<Connection> kept;
      kept.reserve(connections_.size());
      for (std::size_t index = 0; index < connections_.size(); ++index) {
        Connection& connection = connections_[index];
        short events = watched[index + 2].revents;
        bool open = true;
        if (events & (POLLIN | POLLHUP | POLLERR)) open = readFrom(connection);
        if (open && wantsToWrite(connection) && (events & POLLOUT || connection.written == 0))
          open = writeTo(connection);
        if (open) {
          kept.push_back(std::move(connection));
        } else {
          ::close(connection.fd);
        }
      }
      connections_.swap(kept);
      while (true) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        connections_.push_back(Connection{fd, {}, nullptr, 0});
      }
    }
  }

  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const Answer>> answers_;
  std::vector<Connection> connections_;  // the server's thread only, until it has ended
};

}  // namespace testsupport
