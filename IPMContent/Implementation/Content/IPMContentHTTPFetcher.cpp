#include "IPMContent/Implementation/Content/IPMContentHTTPFetcher.h"

#include <string>
#include <utility>

namespace ipmcontent {

using foundation::Data;
using Completion = toolkit::PromiseCompletion<Data, IPMErrors>;
using Outcome = toolkit::Result<Data, IPMErrors>;

namespace {

// What an answer other than status 200 with a body was.
foundation::NSError statusError(const foundation::HTTPURLResponse& response) {
  foundation::AnyDictionary userInfo;
  userInfo[foundation::NSLocalizedDescriptionKey] = "HTTP status " + std::to_string(response.statusCode());
  userInfo[foundation::NSURLErrorFailingURLStringErrorKey] = response.url().absoluteString();
  return foundation::NSError(kIPMContentHTTPStatusErrorDomain, response.statusCode(), std::move(userInfo));
}

}  // namespace

std::shared_ptr<IPMContentHTTPFetcher> IPMContentHTTPFetcher::create() {
  return create(foundation::URLSession::shared(), kTimeout);
}

std::shared_ptr<IPMContentHTTPFetcher> IPMContentHTTPFetcher::create(std::shared_ptr<foundation::URLSession> session,
                                                                     double timeoutInterval) {
  return std::shared_ptr<IPMContentHTTPFetcher>(new IPMContentHTTPFetcher(std::move(session), timeoutInterval));
}

IPMContentHTTPFetcher::IPMContentHTTPFetcher(std::shared_ptr<foundation::URLSession> session, double timeoutInterval)
    : session_(std::move(session)), timeoutInterval_(timeoutInterval) {}

IPMContentHTTPFetcher::~IPMContentHTTPFetcher() {
  if (currentTask_) currentTask_->cancel();
}

std::shared_ptr<toolkit::Promise<Data, IPMErrors>> IPMContentHTTPFetcher::performFetch(
    const foundation::URL& url, const std::map<std::string, std::string>& headers) {
  return toolkit::Promise<Data, IPMErrors>::async([self = shared_from_this(), url, headers](Completion completion) {
    self->start(url, headers, std::move(completion));
  });
}

void IPMContentHTTPFetcher::start(const foundation::URL& url, const std::map<std::string, std::string>& headers,
                                  Completion completion) {
  foundation::URLRequest request(url, foundation::URLRequest::CachePolicy::useProtocolCachePolicy, timeoutInterval_);
  for (const auto& [field, value] : headers) request.addValue(value, field);

  // The completion holds the fetcher until it has run, and a weak reference to its own task: the task
  // holds the completion, so a strong one would keep both alive forever.
  auto task = std::make_shared<std::weak_ptr<foundation::URLSessionDataTask>>();
  auto dataTask = session_->dataTask(
      std::move(request), [self = shared_from_this(), task, completion = std::move(completion)](
                              std::optional<Data> data, std::shared_ptr<const foundation::HTTPURLResponse> response,
                              std::optional<foundation::NSError> error) {
        {
          // Only the current task is cleared: a cancelled predecessor that completes late must not
          // clear its successor, which would then escape the next cancellation.
          std::lock_guard lock(self->mutex_);
          if (self->currentTask_ && self->currentTask_ == task->lock()) self->currentTask_ = nullptr;
        }
        if (response && response->statusCode() == 200 && data) {
          completion(Outcome::success(std::move(*data)));
        } else if (response) {
          completion(Outcome::failure(IPMErrors::noContent().causedBy(statusError(*response))));
        } else {
          IPMErrors failure = IPMErrors::invalidData();
          completion(Outcome::failure(error ? failure.causedBy(std::move(*error)) : failure));
        }
      });
  *task = dataTask;
  dataTask->resume();
  std::shared_ptr<foundation::URLSessionDataTask> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(currentTask_, dataTask);
  }
  if (previous) previous->cancel();
}

}  // namespace ipmcontent
