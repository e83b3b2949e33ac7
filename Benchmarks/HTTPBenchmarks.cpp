// A GET of a small body from a loopback server through the URL session (a task handed to the session's
// worker thread, its completion back on the callback queue) beside a bare libcurl easy perform of the
// same request on the calling thread. Both reuse their connection; the server answers keep-alive.

#include <curl/curl.h>
#include <httplib.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "Platform/Foundation/URLSession.h"

namespace {

class Server {
 public:
  Server() {
    server_.Get("/content", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(512, 'x'), "application/octet-stream");
    });
    // Without it the small answers wait for the client's delayed acknowledgement.
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(1 << 30);  // one connection for the whole run
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~Server() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/content"; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

Server& server() {
  static Server instance;
  return instance;
}

void HTTPFetchURLSession(benchmark::State& state) {
  auto session = foundation::URLSession::create();
  foundation::URLRequest request(*foundation::URL::string(server().url()));
  benchmarksupport::Done done;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto task = session->dataTask(request, [&](std::optional<foundation::Data> data, auto, auto) {
      bytes += data ? data->size() : 0;
      done.signal();
    });
    task->resume();
    done.wait();
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(HTTPFetchURLSession)->UseRealTime();

std::size_t collect(char* bytes, std::size_t size, std::size_t count, void* context) {
  static_cast<std::string*>(context)->append(bytes, size * count);
  return size * count;
}

void HTTPFetchCurlEasy(benchmark::State& state) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* easy = curl_easy_init();
  const std::string url = server().url();
  std::string body;
  std::size_t bytes = 0;
  for (auto _ : state) {
    body.clear();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("transfer failed");
    bytes += body.size();
  }
  benchmark::DoNotOptimize(bytes);
  curl_easy_cleanup(easy);
}
BENCHMARK(HTTPFetchCurlEasy)->UseRealTime();

}  // namespace
