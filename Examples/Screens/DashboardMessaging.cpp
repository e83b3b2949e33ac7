#include "Examples/Screens/DashboardMessaging.h"

#include <any>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "Examples/Shared/ExampleVocabulary.h"
#include "IPMContent/APIs/Content/IPMContentStoring.h"
#include "IPMContent/APIs/Content/IPMErrors.h"
#include "IPMContent/APIs/Content/IPMLogger.h"
#include "IPMContent/Implementation/Content/IPMContentCache.h"
#include "IPMContent/Implementation/Content/IPMContentCounterCookiesManager.h"
#include "IPMContent/Implementation/Content/IPMContentGeneralActionValidator.h"
#include "IPMContent/Implementation/Content/IPMContentHTTPFetcher.h"
#include "IPMContent/Implementation/Content/IPMContentParser.h"
#include "IPMContent/Implementation/Content/IPMContentSystemTimeProvider.h"
#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace examplescreens {

namespace {

using ipmcontent::IPMContentMetadata;
using ipmcontent::IPMContentPlacement;

// The product the example fetches for.
constexpr int kProduct = 1;

// The content module's lines go to the framework's "IPM" logger.
class ExampleIPMLogger final : public ipmcontent::IPMLogger {
 public:
  void log(ipmcontent::IPMLogLevel level, std::string_view functionName, std::string_view, int,
           ipmcontent::IPMLogMessage closure) override {
    auto text = closure ? closure() : std::nullopt;
    if (!text) return;
    std::string line = std::string(functionName) + ": " + *text;
    switch (level) {
      case ipmcontent::IPMLogLevel::warning:
        logger_->warning(line);
        break;
      case ipmcontent::IPMLogLevel::info:
        logger_->info(line);
        break;
      case ipmcontent::IPMLogLevel::debug:
        logger_->debug(line);
        break;
    }
  }

 private:
  std::shared_ptr<mosaicore::ExceptionSafeLogger> logger_ =
      mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::IPMStuff);
};

// The pipeline's storage: in memory, so that every run of the example starts without cache and without
// a last fetch. Any thread.
class MemoryContentStorage final : public ipmcontent::IPMContentStoring {
 public:
  void setDouble(double value, const std::string& forKey) override { setJSON(value, forKey); }
  std::optional<double> double_(const std::string& forKey) const override {
    std::lock_guard lock(mutex_);
    auto it = values_.find(forKey);
    if (it == values_.end() || !it->second.is_number()) return std::nullopt;
    return it->second.get<double>();
  }
  void setJSON(const nlohmann::json& value, const std::string& forKey) override {
    std::lock_guard lock(mutex_);
    values_[forKey] = value;
  }
  nlohmann::json getJSON(const std::string& forKey) const override {
    std::lock_guard lock(mutex_);
    auto it = values_.find(forKey);
    if (it == values_.end()) throw std::out_of_range("nothing stored under " + forKey);
    return it->second;
  }
  void remove(const std::string& forKey) override {
    std::lock_guard lock(mutex_);
    values_.erase(forKey);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, nlohmann::json> values_;
};

// No feature of the example validates navigation routes of messages.
class NoFeatureValidators final : public ipmcontent::IPMContentValidatorsRegistrator {
 public:
  std::vector<std::shared_ptr<ipmcontent::IPMContentFeaturesValidator>> validators() const override { return {}; }
};

// The selection's validator: an item whose button the application cannot perform is refused, with a line.
class ActionValidator final : public ipmcontent::IPMContentMetadataValidating {
 public:
  explicit ActionValidator(std::shared_ptr<ipmcontent::IPMLogger> logger) : logger_(std::move(logger)) {}
  bool isValid(const IPMContentMetadata& content) const override {
    bool valid = ipmcontent::IPMContentGeneralActionValidator::isValid(content, features_, *logger_);
    if (!valid) {
      std::string line = "messages: validation refuses \"" + content.title().text + "\"";
      dispatch::DispatchQueue::main()->async([line] { example::printLine(line); });
    }
    return valid;
  }

 private:
  std::shared_ptr<ipmcontent::IPMLogger> logger_;
  NoFeatureValidators features_;
};

std::string placementName(IPMContentPlacement placement) { return std::string(foundation::rawValue(placement)); }

std::string titles(const std::vector<IPMContentMetadata>& items) {
  std::string text;
  for (const auto& item : items) {
    text += (text.empty() ? "" : ", ") + std::string("\"") + item.title().text + "\" (priority " +
            std::to_string(item.priority()) + ")";
  }
  return text.empty() ? "nothing" : text;
}

void announce(IPMContentPlacement placement, const std::string& outcome) {
  foundation::NotificationCenter::defaultCenter()->post(
      example::MessagesDidLoadNotification, nullptr,
      foundation::UserInfo{{example::kPlacementKey, std::any(placementName(placement))},
                           {example::kOutcomeKey, std::any(outcome)}});
}

}  // namespace

struct DashboardMessaging::Parts {
  std::shared_ptr<ipmcontent::IPMLogger> logger = std::make_shared<ExampleIPMLogger>();
  std::shared_ptr<ipmcontent::IPMContentTimeProviderProtocol> time =
      std::make_shared<ipmcontent::IPMContentSystemTimeProvider>();
  std::shared_ptr<ipmcontent::IPMContentStoring> storage = std::make_shared<MemoryContentStorage>();
  // The counters live for this run only, so that every run starts counting from nothing.
  std::shared_ptr<ipmcontent::IPMContentCounterCookiesManaging> cookies =
      std::make_shared<ipmcontent::IPMContentCounterCookiesManager>(logger, time,
                                                                    foundation::HTTPCookieStorage::create(std::nullopt));
  std::shared_ptr<ipmcontent::IPMContentCaching> cache = std::make_shared<ipmcontent::IPMContentCache>(time, storage);
  std::shared_ptr<ipmcontent::IPMContentHTTPFetching> fetcher = ipmcontent::IPMContentHTTPFetcher::create();
  std::shared_ptr<ipmcontent::IPMContentDataParsing> parser = std::make_shared<ipmcontent::IPMContentParser>(logger);
  std::shared_ptr<ipmcontent::IPMContentMetadataValidating> validator = std::make_shared<ActionValidator>(logger);
};

std::shared_ptr<DashboardMessaging> DashboardMessaging::create(std::string contentURL) {
  return std::shared_ptr<DashboardMessaging>(new DashboardMessaging(std::move(contentURL)));
}

DashboardMessaging::DashboardMessaging(std::string contentURL)
    : contentURL_(std::move(contentURL)), parts_(std::make_unique<Parts>()) {}

DashboardMessaging::~DashboardMessaging() = default;

void DashboardMessaging::load(IPMContentPlacement placement) {
  auto url = foundation::URL::string(contentURL_ + "/ipm/content?placement=" + placementName(placement));
  if (!url) {
    announce(placement, "the content address is not valid");
    return;
  }
  auto headers = parts_->cookies->counterCookieRequestHeaders();
  auto cookie = headers.find("Cookie");
  example::printLine("messages: fetching the " + placementName(placement) + " content from " + url->absoluteString() +
                     (cookie == headers.end() ? " without view counters" : " with the view counters in its Cookie header"));
  std::weak_ptr<DashboardMessaging> weakSelf = weak_from_this();
  auto parser = parts_->parser;
  auto cookies = parts_->cookies;
  auto validator = parts_->validator;
  // Parsing and selection run on the network callback queue; caching and counting on the main queue.
  parts_->fetcher->performFetch(*url, headers)
      ->thenMap([parser, cookies, validator, placement](const foundation::Data& body) {
        auto items = parser->parse(body, placement);
        std::string parsed = "messages: " + std::to_string(items.size()) + " items parsed";
        dispatch::DispatchQueue::main()->async([parsed] { example::printLine(parsed); });
        return cookies->evaluate(items, placement, *validator);
      })
      ->finally(dispatch::DispatchQueue::main(),
                [weakSelf, placement](const toolkit::Result<std::vector<IPMContentMetadata>, ipmcontent::IPMErrors>& outcome) {
                  auto self = weakSelf.lock();
                  if (!self) return;
                  if (const auto* error = outcome.ifFailure()) {
                    example::printLine("messages: the fetch failed: " + error->description());
                    announce(placement, error->description());
                    return;
                  }
                  self->show(*outcome.ifSuccess(), placement);
                });
}

void DashboardMessaging::show(const std::vector<IPMContentMetadata>& items, IPMContentPlacement placement) {
  example::printLine("messages: selected " + titles(items));
  parts_->cache->storeCachedContent(items, kProduct, placement);
  example::printLine("messages: cached " + std::to_string(items.size()) + " items for the " + placementName(placement));
  // Shown: each item's view counters are recorded, to travel in the next content request's Cookie header.
  for (const auto& item : items) {
    auto counters = item.counters().find(ipmcontent::IPMContentEventTypes::view);
    if (counters != item.counters().end()) parts_->cookies->recordCounterEvent(ipmcontent::IPMContentEventTypes::view, counters->second);
  }
  example::printLine("messages: displayed " + std::to_string(items.size()) + " items on the " + placementName(placement) +
                     " and counted their views");
  announce(placement, "displayed");
}

}  // namespace examplescreens
