// GETs of a 512-byte body from a loopback server, `concurrency` requests in flight at a time, through the
// URL session (each request sent by the thread that resumes its task, the answer read by the session's
// transfer thread, the completion run on the callback queue, the waiting benchmark thread woken by it)
// beside the floor: a bare libcurl multi handle driven on
// the calling thread, with one easy handle per request slot, reused. A bare easy perform of one request is
// the third row. Every client reuses its connections; the server answers keep-alive.
//
// "per_request" is the time of a batch over its requests. Each run first opens its connections in
// an untimed batch: the server's short listen backlog drops some of a burst of connects, which the kernel
// retries a second later.

#include <curl/curl.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
    server_.set_keep_alive_max_count(1 << 30);  // one connection per client slot for the whole run
    // A kept-alive connection holds a server thread: enough of them for the widest batch of both clients.
    server_.new_task_queue = [] { return new httplib::ThreadPool(160); };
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

void perRequest(benchmark::State& state, std::int64_t concurrency) {
  state.counters["per_request"] = benchmark::Counter(static_cast<double>(state.iterations() * concurrency),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Timed from the first `resume` to the start of the last completion handler: the session's latency,
// without the benchmark thread's own wake-up when the batch is done.
void HTTPFetchURLSession(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::int64_t concurrency = state.range(0);
  auto session = foundation::URLSession::create();
  foundation::URLRequest request(*foundation::URL::string(server().url()));
  benchmarksupport::Done done;
  std::atomic<std::int64_t> pending{0};
  std::atomic<std::size_t> bytes{0};
  Clock::time_point finished;
  auto batch = [&] {
    pending.store(concurrency);
    const auto started = Clock::now();
    for (std::int64_t slot = 0; slot < concurrency; ++slot) {
      session
          ->dataTask(request,
                     [&](std::optional<foundation::Data> data, auto, auto) {
                       auto now = Clock::now();
                       bytes += data ? data->size() : 0;
                       if (pending.fetch_sub(1) == 1) {
                         finished = now;
                         done.signal();
                       }
                     })
          ->resume();
    }
    done.wait();
    return std::chrono::duration<double>(finished - started).count();
  };
  batch();
  for (auto _ : state) state.SetIterationTime(batch());
  if (bytes.load() != static_cast<std::size_t>(state.iterations() * concurrency + concurrency) * 512) {
    state.SkipWithError("a transfer failed");
  }
  perRequest(state, concurrency);
}
BENCHMARK(HTTPFetchURLSession)->Arg(1)->Arg(4)->Arg(16)->UseManualTime();

std::size_t collect(char* bytes, std::size_t size, std::size_t count, void* context) {
  static_cast<std::string*>(context)->append(bytes, size * count);
  return size * count;
}

void HTTPFetchCurlMulti(benchmark::State& state) {
  const std::int64_t concurrency = state.range(0);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURLM* multi = curl_multi_init();
  const std::string url = server().url();
  std::vector<CURL*> easies;
  std::vector<std::string> bodies(static_cast<std::size_t>(concurrency));
  for (std::string& body : bodies) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    easies.push_back(easy);
  }
  std::size_t bytes = 0;
  auto batch = [&] {
    for (std::size_t slot = 0; slot < easies.size(); ++slot) {
      bodies[slot].clear();
      curl_multi_add_handle(multi, easies[slot]);
    }
    std::size_t remaining = easies.size();
    while (remaining > 0) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        if (message->data.result != CURLE_OK) state.SkipWithError("transfer failed");
        curl_multi_remove_handle(multi, message->easy_handle);
        --remaining;
      }
      if (remaining > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (const std::string& body : bodies) bytes += body.size();
  };
  batch();
  for (auto _ : state) batch();
  benchmark::DoNotOptimize(bytes);
  for (CURL* easy : easies) curl_easy_cleanup(easy);
  curl_multi_cleanup(multi);
  perRequest(state, concurrency);
}
BENCHMARK(HTTPFetchCurlMulti)->Arg(1)->Arg(4)->Arg(16)->UseRealTime();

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
  perRequest(state, 1);
}
BENCHMARK(HTTPFetchCurlEasy)->UseRealTime();

}  // namespace
