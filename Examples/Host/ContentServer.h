#pragma once

// The example's own message content server: an HTTP server on the loopback interface that serves the
// content documents of both placements, the tracking endpoints and one message page, and remembers
// every request it received.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace example {

// One request the server answered. Plain value.
struct ServedRequest {
  std::string path;    // with its query
  std::string cookie;  // the Cookie header field; empty without one
};

// The server, listening on 127.0.0.1 on a free port from `start` until it is destroyed. Requests are
// answered on the server's threads; the request handler is called there for each. Any thread.
//
//   GET /ipm/content?placement=dashboard|messages   the placement's content document (JSON)
//   GET /ipm/track/<event>?item=<name>               a tracking request (204)
//   GET /ipm/page                                    the message page, whose script calls the bridge
class ContentServer {
 public:
  using RequestHandler = std::function<void(const ServedRequest&)>;

  ContentServer();
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Binds a free port and starts answering; false (with `error()` set) when no port could be bound.
  // Returns once the server answers; a second call does nothing.
  bool start();
  // Stops answering and waits for the server's threads; safe at any moment, before, after or without a
  // start, and more than once. The destructor stops the server.
  void stop();
  // Called for every request from now on, before it is answered (null: none).
  void setRequestHandler(RequestHandler handler);
  // "http://127.0.0.1:<port>", once started.
  std::string baseURL() const;
  const std::string& error() const { return error_; }

  // Every request answered so far, in the order they were answered.
  std::vector<ServedRequest> requests() const;

  // The content document of a placement, with tracking addresses under `baseURL`.
  static std::string contentDocument(const std::string& placement, const std::string& baseURL);
  // The message page: its script posts `kMessagePageBridgeCall` to the bridge and shows the answer.
  static std::string messagePage();

 private:
  void record(ServedRequest request);

  std::unique_ptr<httplib::Server> server_;
  std::mutex lifecycle_;  // start and stop
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};
  int port_ = 0;
  std::string error_;
  mutable std::mutex mutex_;
  RequestHandler onRequest_;
  std::vector<ServedRequest> requests_;
};

}  // namespace example
