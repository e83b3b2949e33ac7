#pragma once

#include <memory>
#include <mutex>

#include "IPMContent/APIs/Content/IPMContentHTTPFetching.h"
#include "Platform/Foundation/URLSession.h"

namespace ipmcontent {

// Fetches server answers with HTTP GET, one request at a time: a new fetch cancels the one still running,
// whose promise then fails with `invalidData` (caused by `URLError::cancelled`). Any thread; completions arrive on the session's callback
// queue. A running request keeps the fetcher alive; releasing the fetcher cancels it.
class IPMContentHTTPFetcher final : public IPMContentHTTPFetching,
                                    public std::enable_shared_from_this<IPMContentHTTPFetcher> {
 public:
  // The request's time-out, in seconds without data.
  static constexpr double kTimeout = 60.0;

  // A fetcher on the shared session with the standard time-out.
  static std::shared_ptr<IPMContentHTTPFetcher> create();
  // A fetcher on `session` whose requests time out after `timeoutInterval` seconds without data.
  static std::shared_ptr<IPMContentHTTPFetcher> create(std::shared_ptr<foundation::URLSession> session,
                                                       double timeoutInterval);
  ~IPMContentHTTPFetcher() override;

  std::shared_ptr<toolkit::Promise<foundation::Data, IPMErrors>> performFetch(
      const foundation::URL& url, const std::map<std::string, std::string>& headers) override;

 private:
  IPMContentHTTPFetcher(std::shared_ptr<foundation::URLSession> session, double timeoutInterval);

  // Starts a task and makes it the current one, cancelling the one before it.
  void start(const foundation::URL& url, const std::map<std::string, std::string>& headers,
             toolkit::PromiseCompletion<foundation::Data, IPMErrors> completion);

  const std::shared_ptr<foundation::URLSession> session_;
  const double timeoutInterval_;
  std::mutex mutex_;
  std::shared_ptr<foundation::URLSessionDataTask> currentTask_;
};

}  // namespace ipmcontent
