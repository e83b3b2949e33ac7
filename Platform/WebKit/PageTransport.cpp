#include "Platform/WebKit/PageTransport.h"

#include <sys/stat.h>
#include <cerrno>
#include <fstream>
#include <iterator>

#include <string>

namespace webkit {

namespace {

foundation::NSError urlError(std::int64_t code, const URLRequest& request) {
  return foundation::NSError(URLErrorDomain, code, {{"NSErrorFailingURLStringKey", request.url.absoluteString()}});
}

std::string mimeTypeForPath(const std::string& path) {
  static const std::map<std::string, std::string> types = {
      {"html", "text/html"},        {"htm", "text/html"}, {"js", "text/javascript"}, {"css", "text/css"},
      {"json", "application/json"}, {"png", "image/png"}, {"svg", "image/svg+xml"},  {"txt", "text/plain"}};
  auto dot = path.find_last_of('.');
  auto slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "application/octet-stream";
  auto found = types.find(path.substr(dot + 1));
  return found == types.end() ? "application/octet-stream" : found->second;
}

std::int64_t contentLength(const foundation::HTTPURLResponse& response) {
  auto text = response.value("Content-Length");
  if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos || text->size() > 18) {
    return -1;
  }
  return std::stoll(*text);
}

std::string mimeType(const foundation::HTTPURLResponse& response) {
  std::string type = response.value("Content-Type").value_or("");
  type = type.substr(0, type.find(';'));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  return type;
}

}  // namespace

std::function<void()> FilePageTransport::load(const URLRequest& request, Completion completion) {
  if (!request.url.isFileURL()) {
    completion(std::nullopt, urlError(URLErrorCode::unsupportedURL, request));
    return {};
  }
  const std::string path = request.url.path();
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    bool missing = errno == ENOENT || errno == ENOTDIR;
    completion(std::nullopt,
               urlError(missing ? URLErrorCode::fileDoesNotExist : URLErrorCode::noPermissionsToReadFile, request));
    return {};
  }
  if (!S_ISREG(status.st_mode)) {
    completion(std::nullopt, urlError(URLErrorCode::fileDoesNotExist, request));
    return {};
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    completion(std::nullopt, urlError(URLErrorCode::noPermissionsToReadFile, request));
    return {};
  }
  PageLoad page{URLResponse(request.url), {}};
  page.body.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  page.response.mimeType = mimeTypeForPath(path);
  page.response.expectedContentLength = static_cast<std::int64_t>(page.body.size());
  completion(std::move(page), std::nullopt);
  return {};
}

URLSessionPageTransport::URLSessionPageTransport(std::shared_ptr<foundation::URLSession> session)
    : session_(session ? std::move(session)
                       : std::shared_ptr<foundation::URLSession>(foundation::URLSession::shared())) {}

std::function<void()> URLSessionPageTransport::load(const URLRequest& request, Completion completion) {
  auto task = session_->dataTask(
      request.url, [completion = std::move(completion)](std::optional<foundation::Data> data,
                                                        std::shared_ptr<const foundation::HTTPURLResponse> response,
                                                        std::optional<foundation::NSError> error) {
        if (!response) {
          completion(std::nullopt, error.value_or(foundation::NSError(URLErrorDomain, foundation::URLError::unknown)));
          return;
        }
        PageLoad page{URLResponse(response->url()), data.value_or(foundation::Data{})};
        page.response.statusCode = response->statusCode();
        page.response.headerFields = response->allHeaderFields();
        page.response.mimeType = mimeType(*response);
        page.response.expectedContentLength = contentLength(*response);
        completion(std::move(page), std::nullopt);
      });
  task->resume();
  return [task] { task->cancel(); };
}

std::function<void()> DefaultPageTransport::load(const URLRequest& request, Completion completion) {
  const std::string scheme = request.url.scheme().value_or("");
  if (scheme == "file") return files_.load(request, std::move(completion));
  if (scheme == "http" || scheme == "https") return http_.load(request, std::move(completion));
  completion(std::nullopt, urlError(URLErrorCode::unsupportedURL, request));
  return {};
}

void StaticPageTransport::addPage(const std::string& url, int statusCode, std::string body, std::string mimeType,
                                  std::optional<std::int64_t> expectedContentLength) {
  auto address = foundation::URL::string(url);
  if (!address) {
    addFailure(url, foundation::NSError(URLErrorDomain, URLErrorCode::badURL));
    return;
  }
  PageLoad page{URLResponse(*address), {}};
  page.body.assign(body.begin(), body.end());
  page.response.mimeType = std::move(mimeType);
  page.response.statusCode = statusCode;
  page.response.expectedContentLength = expectedContentLength.value_or(static_cast<std::int64_t>(page.body.size()));
  std::lock_guard lock(mutex_);
  answers_[url] = Answer{std::move(page), std::nullopt};
}

void StaticPageTransport::addFailure(const std::string& url, foundation::NSError error) {
  std::lock_guard lock(mutex_);
  answers_[url] = Answer{std::nullopt, std::move(error)};
}

void StaticPageTransport::setHolding(bool holding) {
  std::lock_guard lock(mutex_);
  holding_ = holding;
}

void StaticPageTransport::releaseHeld() {
  std::vector<std::function<void()>> held;
  {
    std::lock_guard lock(mutex_);
    held.swap(held_);
  }
  for (auto& answer : held) answer();
}

std::vector<std::string> StaticPageTransport::requestedURLs() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

StaticPageTransport::Answer StaticPageTransport::answer(const URLRequest& request) const {
  auto found = answers_.find(request.url.absoluteString());
  if (found == answers_.end()) return Answer{std::nullopt, urlError(URLErrorCode::cannotFindHost, request)};
  Answer answer = found->second;
  if (answer.page) answer.page->response.url = request.url;
  return answer;
}

std::function<void()> StaticPageTransport::load(const URLRequest& request, Completion completion) {
  std::unique_lock lock(mutex_);
  requested_.push_back(request.url.absoluteString());
  Answer reply = answer(request);
  auto deliver = [completion = std::move(completion), reply = std::move(reply)] {
    completion(reply.page, reply.error);
  };
  if (holding_) {
    held_.push_back(std::move(deliver));
    return {};
  }
  lock.unlock();
  deliver();
  return {};
}

}  // namespace webkit
