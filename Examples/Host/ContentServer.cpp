#include "Examples/Host/ContentServer.h"

#include <httplib.h>

#include <utility>

#include <nlohmann/json.hpp>

#include "Examples/Shared/ExampleVocabulary.h"

namespace example {

namespace {

using nlohmann::json;

// One item of a content document, in the server's form.
json item(int priority, const std::string& category, const std::string& title, const std::string& function,
          const std::string& counter, const std::string& baseURL) {
  const std::string track = baseURL + "/ipm/track/";
  return {
      {"Category", category},
      {"Priority", priority},
      {"Title", title},
      {"Desc", "A message of the example's content server."},
      {"CustomColor", "primary"},
      {"Ignorable", true},
      {"Action", {{"ButtonCaption", "Open"}, {"FncName", function}, {"Params", json::array()}}},
      {"Counters",
       {{"Action", json::array()},
        {"Close", json::array()},
        {"Download", json::array()},
        {"View", json::array({{{"name", counter}, {"age", 86400}, {"count", 3}}})}}},
      {"ViewTracking", json::array({track + "view?item=" + counter})},
      {"ActionTracking", json::array({track + "action?item=" + counter})},
      {"CloseTracking", json::array({track + "close?item=" + counter})},
  };
}

const std::string kStoreCommand = "ko_command::show_app_store_window:135";

// The page's call to the bridge as a script's string literal.
std::string bridgeCallLiteral() { return json(kMessagePageBridgeCall).dump(); }

}  // namespace

ContentServer::ContentServer() : server_(std::make_unique<httplib::Server>()) {}

ContentServer::~ContentServer() { stop(); }

void ContentServer::stop() {
  std::lock_guard lock(lifecycle_);
  if (!thread_.joinable()) return;
  // `start` returns only once the listen loop runs (or has ended), so that this stop reaches it.
  server_->stop();
  thread_.join();
}

std::string ContentServer::contentDocument(const std::string& placement, const std::string& baseURL) {
  json items = json::array();
  if (placement == "dashboard") {
    // Four items: the selection keeps the two valid ones of lowest priority number; the one whose button
    // function the application does not know is refused by validation.
    items.push_back(item(20, "Meshwarden", "Check the devices on your network", kStoreCommand, "hns", baseURL));
    items.push_back(item(10, "FileShield", "Every file you open is scanned", kStoreCommand, "fileshield", baseURL));
    items.push_back(item(30, "Tollgate", "Browse privately", kStoreCommand, "vpn", baseURL));
    items.push_back(
        item(5, "General", "A message with an unknown button", "napi::app.noSuchFunction", "unknown", baseURL));
  } else if (placement == "messages") {
    items.push_back(item(10, "General", "See what is new in this version", kStoreCommand, "news", baseURL));
  }
  return items.dump(2);
}

std::string ContentServer::messagePage() {
  return R"(<!DOCTYPE html>
<html>
<head><title>What is new</title></head>
<body>
<h1>What is new</h1>
<p id="version">asking the application...</p>
<script>
  // The application answers through the callback the page names, with the identifier the page gave.
  window.showAnswer = function (id, json) {
    var answer = JSON.parse(json);
    document.getElementById("version").textContent = answer.application + " " + answer.version;
  };
  window.webkit.messageHandlers.Korvelium.postMessage()" +
         bridgeCallLiteral() + R"();
</script>
</body>
</html>
)";
}

void ContentServer::setRequestHandler(RequestHandler handler) {
  std::lock_guard lock(mutex_);
  onRequest_ = std::move(handler);
}

bool ContentServer::start() {
  if (thread_.joinable()) return true;
  // One request per connection, so that a client keeping its connection open cannot hold the server's end.
  server_->set_keep_alive_max_count(1);
  server_->Get("/ipm/content", [this](const httplib::Request& request, httplib::Response& response) {
    response.set_content(contentDocument(request.get_param_value("placement"), baseURL()), "application/json");
    record({request.target, request.get_header_value("Cookie")});
  });
  server_->Get(R"(/ipm/track/(view|action|close))",
               [this](const httplib::Request& request, httplib::Response& response) {
                 response.status = 204;
                 record({request.target, request.get_header_value("Cookie")});
               });
  server_->Get("/ipm/page", [this](const httplib::Request& request, httplib::Response& response) {
    response.set_content(messagePage(), "text/html; charset=utf-8");
    record({request.target, request.get_header_value("Cookie")});
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    error_ = "the content server could not bind a port on 127.0.0.1";
    return false;
  }
  std::lock_guard lock(lifecycle_);
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    listenEnded_ = true;
  });
  // The server's stop reaches only a running listen loop: wait until it runs, which it does at once.
  while (!server_->is_running() && !listenEnded_) std::this_thread::yield();
  return true;
}

std::string ContentServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<ServedRequest> ContentServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void ContentServer::record(ServedRequest request) {
  RequestHandler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    handler = onRequest_;
  }
  if (handler) handler(request);
}

}  // namespace example
