/*
 * Assembles a message pipeline for two placements and offers three operations on it: load, close
 * and open. A load goes through the placement's fetcher, which asks the address builder for its
 * URL; the displayer then gathers the messages it is offered and swaps them into the displayable
 * store in one change. Closing and opening work on what that store shows and report each event
 * through the item's operator. Both fetchers share one storage, cache, set of counter cookies and
 * clock. Load outcomes return on the main queue and are posted as notifications.
 */
#include "Examples/Screens/DashboardMessaging.h"

#include <any>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "Examples/Screens/DashboardStatus.h"
#include "Examples/Screens/MessagePage.h"
#include "Examples/Shared/ExampleVocabulary.h"
#include "IPMContent/APIs/Content/IPMContentMetadataDisplayer.h"
#include "IPMContent/APIs/Content/IPMContentStoring.h"
#include "IPMContent/APIs/Content/IPMErrors.h"
#include "IPMContent/APIs/Content/IPMLogger.h"
#include "IPMContent/Implementation/Content/IPMContentCache.h"
#include "IPMContent/Implementation/Content/IPMContentCounterCookiesManager.h"
#include "IPMContent/Implementation/Content/IPMContentDisplayer.h"
#include "IPMContent/Implementation/Content/IPMContentFetcher.h"
#include "IPMContent/Implementation/Content/IPMContentGeneralActionValidator.h"
#include "IPMContent/Implementation/Content/IPMContentMetadataValidator.h"
#include "IPMContent/Implementation/Content/IPMContentSystemTimeProvider.h"
#include "IPMContent/Implementation/Content/IPMDisplayableContentStorage.h"
#include "IPMWebView/IPMFactory.h"
#include "Mosaicore/Implementation/IPM/IPMContentAdaptors.h"
#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace examplescreens {

namespace {

using ipmcontent::IPMContentMetadata;
using ipmcontent::IPMContentPlacement;
using ipmcontent::IPMErrors;

// The product the example fetches for.
constexpr int kProduct = 1;

// The pipeline's storage: in memory, so that every run of the example starts without cache and without
// a last fetch. Any thread.
class MemoryContentStorage final : public ipmcontent::IPMContentStoring {
 public:
  // Takes no lock itself: `setJSON` locks the same mutex, which is not recursive, so locking here
  // as well would deadlock. The number lands in the shared map, where `getJSON` finds it too.
  void setDouble(double value, const std::string& forKey) override { setJSON(value, forKey); }
  std::optional<double> double_(const std::string& forKey) const override {
    std::lock_guard lock(mutex_);
    auto it = values_.find(forKey);
    // A missing key and a value of another JSON type both answer none. An integer counts as a
    // number: a stored 5 comes back as 5.0.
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
    // Unlike `double_`, which answers none, a missing key throws here, so a caller must be ready
    // for the exception.
    if (it == values_.end()) throw std::out_of_range("nothing stored under " + forKey);
    return it->second;
  }
  void remove(const std::string& forKey) override {
    std::lock_guard lock(mutex_);
    values_.erase(forKey);
  }

 private:
  // Mutable because the const readers lock it too. Values are returned as copies, so no reference
  // into the map outlives the lock.
  mutable std::mutex mutex_;
  std::map<std::string, nlohmann::json> values_;
};

std::string placementName(IPMContentPlacement placement) { return std::string(foundation::rawValue(placement)); }

// "the dashboard placement", as the lines name a placement.
std::string the(IPMContentPlacement placement) { return "the " + placementName(placement) + " placement"; }

// "1 item", "2 items".
std::string items(std::size_t count) { return std::to_string(count) + (count == 1 ? " item" : " items"); }

// The outcome key is left out of the user info, not set to an empty text, when no outcome is
// given. A load passes one, a close does not.
void post(const std::string& name, IPMContentPlacement placement, std::optional<std::string> outcome = std::nullopt) {
  foundation::UserInfo info{{example::kPlacementKey, std::any(placementName(placement))}};
  if (outcome) info.emplace(example::kOutcomeKey, std::any(*outcome));
  foundation::NotificationCenter::defaultCenter()->post(name, nullptr, std::move(info));
}

// Joins the quoted titles in list order: A with priority 5 and B with priority 3 give `"A"
// (priority 5), "B" (priority 3)`. An empty list gives the word nothing, so that the printed line
// still reads as a sentence.
std::string titles(const std::vector<std::shared_ptr<MessageStatusItem>>& items) {
  std::string text;
  for (const auto& item : items) {
    text += (text.empty() ? "" : ", ") + std::string("\"") + item->message().title().text + "\" (priority " +
            std::to_string(item->message().priority()) + ")";
  }
  return text.empty() ? "nothing" : text;
}

// The address of a placement's content request on the content server. The fetcher asks for it when it
// starts a fetch, so that is where the fetch is told, with or without the view counters that the
// request carries. Main thread.
class ContentAddress final : public ipmcontent::IPMContentURLBuilding {
 public:
  // `base` must come without a trailing slash, because the path appended to it starts with one.
  ContentAddress(std::string base, std::shared_ptr<ipmcontent::IPMContentCounterCookiesManaging> cookies)
      : base_(std::move(base)), cookies_(std::move(cookies)) {}

  std::shared_ptr<toolkit::Promise<foundation::URL, IPMErrors>> url(IPMContentPlacement for_) override {
    const std::string text = base_ + "/ipm/content?placement=" + placementName(for_);
    auto url = foundation::URL::string(text);
    if (!url) {
      example::printLine("messages: the content address " + text + " is not valid");
      // A malformed address becomes a failed promise, not an exception, so it is reported in the
      // same form as the other errors of the pipeline.
      return toolkit::Promise<foundation::URL, IPMErrors>::error(IPMErrors::invalidRequest());
    }
    // This look at the headers only chooses the words of the line; nothing is added to the URL or
    // to a request here.
    const bool counters = cookies_->counterCookieRequestHeaders().contains("Cookie");
    example::printLine("messages: fetching the content of " + the(for_) + " from " + url->absoluteString() +
                       (counters ? " with the view counters in its Cookie header" : " without view counters"));
    return toolkit::Promise<foundation::URL, IPMErrors>::value(*url);
  }

 private:
  std::string base_;
  std::shared_ptr<ipmcontent::IPMContentCounterCookiesManaging> cookies_;
};

// The application's displayer of messages. It refuses an item whose button the application cannot
// perform (with the navigation checks of the registered features), takes every other item it is offered, and keeps a placement's messages in the displayable
// store, replaced in one change per display; once they are shown it reports their views. Main thread,
// except `isValid` (where the selection runs: the network callback queue).
class MessageDisplayer final : public ipmcontent::IPMContentMetadataDisplayer {
 public:
  MessageDisplayer(std::shared_ptr<ipmcontent::IPMLogger> logger, std::shared_ptr<ipmcontent::IPMContentCaching> cache,
                   std::shared_ptr<mosaicore::ProductFeaturesRegistrator> features)
      : logger_(std::move(logger)), cache_(std::move(cache)), features_(std::move(features)) {}

  // Hands out `shown_`, not `staging_`, so that observers do not see a list that is still being
  // put together.
  std::shared_ptr<ipmcontent::IPMDisplayableContentStoring> storage() const override { return shown_; }

  // Runs off the main thread, so it must leave `offered_` and both stores alone; they are changed
  // on the main thread without a lock. It answers true or false, never none.
  std::optional<bool> isValid(const ipmcontent::IPMContentMetadataProtocol& content) override {
    bool valid = ipmcontent::IPMContentGeneralActionValidator::isValid(content, features_, *logger_);
    if (!valid) {
      std::string line = "messages: validation refuses \"" + content.title().text + "\" (its button does nothing here)";
      // The text is built beforehand and captured by value, because `content` is a reference that
      // may be gone when the main queue gets to the block.
      dispatch::DispatchQueue::main()->async([line] { example::printLine(line); });
    }
    return valid;
  }

  // Starts a round with an empty list, so that items from a round that never reached `didDisplay`
  // cannot turn up under this placement.
  void willDisplay(IPMContentPlacement) override { offered_.clear(); }

  bool display(const ipmcontent::IPMContentMetadataProtocol& content,
               const std::shared_ptr<ipmcontent::IPMContentMetadataOperating>& operator_) override {
    // A status item is built from the concrete metadata type; content of any other type is
    // refused.
    const auto* message = dynamic_cast<const IPMContentMetadata*>(&content);
    if (!message) return false;
    // The operator is kept with its message, since the view, close and action are reported through
    // it after this call has returned.
    offered_.push_back(std::make_shared<MessageStatusItem>(*message, operator_));
    return true;
  }

  void didDisplay(IPMContentPlacement placement) override {
    example::printLine("messages: selected " + titles(offered_));
    auto cached = cache_->cachedContent(placement);
    example::printLine("messages: cached " + items(cached ? cached->data.size() : 0) + " for " + the(placement));
    // The round's items move to a local list, and the clear gives the moved-from member a definite
    // empty state. The local list keeps the items alive while the store changes and the views are
    // reported.
    auto shownNow = std::move(offered_);
    offered_.clear();
    show(placement, shownNow);
    example::printLine("messages: displayed " + items(shownNow.size()) + " on " + the(placement) +
                       " and reported their views");
    // Views are reported only after `show` has put the messages in the store, once per message of
    // this round.
    for (const auto& item : shownNow) item->operating()->report(ipmcontent::IPMContentEventTypes::view);
  }

  // What the placement shows now.
  std::vector<std::shared_ptr<MessageStatusItem>> shown(IPMContentPlacement placement) const {
    // The result is a list of its own that shares the items, so a caller may change the store
    // while walking through it, as `close` does. Contexts of another type are skipped.
    std::vector<std::shared_ptr<MessageStatusItem>> items;
    for (const auto& context : (*shown_)[placement]->data()) {
      if (auto item = std::dynamic_pointer_cast<MessageStatusItem>(context)) items.push_back(std::move(item));
    }
    return items;
  }

  // Replaces what the placement shows with `items`, in one change of its store: the dashboard's status
  // hears of the whole list at once.
  void show(IPMContentPlacement placement, const std::vector<std::shared_ptr<MessageStatusItem>>& items) {
    auto staging = staging_->impl(placement);
    // The staging store lives on between displays and still holds the previous list. After a
    // display of A and B, showing C without this clear would put A, B and C on screen. With an
    // empty `items` the placement ends up empty, which is how `close` uses it.
    staging->clear();
    for (const auto& item : items) staging->insert(item, item->message());
    shown_->impl(placement)->replace(*staging);
  }

 private:
  std::shared_ptr<ipmcontent::IPMLogger> logger_;
  std::shared_ptr<ipmcontent::IPMContentCaching> cache_;
  // Built from the features registrator given to the constructor; it is the form in which the
  // action validator takes the registered features.
  mosaicore::IPMContentValidatorsAdaptor features_;
  std::shared_ptr<ipmcontent::IPMDisplayableContentStorage> shown_ =
      std::make_shared<ipmcontent::IPMDisplayableContentStorage>();
  // Where a display is put together before it replaces what is shown.
  std::shared_ptr<ipmcontent::IPMDisplayableContentStorage> staging_ =
      std::make_shared<ipmcontent::IPMDisplayableContentStorage>();
  // Items accepted between `willDisplay` and `didDisplay`. The list is not kept per placement, so
  // the rounds of two placements must not interleave.
  std::vector<std::shared_ptr<MessageStatusItem>> offered_;
};

// The application's one displayer.
class Displayers final : public ipmcontent::IPMContentDisplayersRegistrator {
 public:
  explicit Displayers(std::shared_ptr<MessageDisplayer> displayer) : displayer_(std::move(displayer)) {}
  // The validator and the content displayer hold the same registrator, so the displayer that
  // judges a message is also the one that is offered it.
  std::vector<std::shared_ptr<ipmcontent::IPMContentMetadataDisplayer>> displayers() const override {
    return {displayer_};
  }

 private:
  std::shared_ptr<MessageDisplayer> displayer_;
};

}  // namespace

struct DashboardMessaging::Parts {
  // The default member initializers run before this body, so the logger, clock, storage and cookie
  // store already exist. The rest is built in order of need: the displayer takes the cache, and
  // the content displayer takes the registrator, the cookies and the cache. Moving a line up could
  // hand on a null pointer.
  Parts(const std::string& contentURL, std::shared_ptr<mosaicore::ProductFeaturesRegistrator> features) {
    cookies = std::make_shared<ipmcontent::IPMContentCounterCookiesManager>(logger, time, cookieStore);
    cache = std::make_shared<ipmcontent::IPMContentCache>(time, storage);
    displayer = std::make_shared<MessageDisplayer>(logger, cache, std::move(features));
    auto registrator = std::make_shared<Displayers>(displayer);
    // The content module's displayer, on the same counters and cache as the fetchers, with tracking
    // requests on the shared URL session.
    auto display = std::make_shared<ipmcontent::IPMContentDisplayer>(registrator, cookies, cache, logger);
    auto validator = std::make_shared<ipmcontent::IPMContentMetadataValidator>(registrator);
    auto address = std::make_shared<ContentAddress>(contentURL, cookies);
    // Only these two placements get a fetcher. `load` looks its fetcher up with `at`, which throws
    // for a placement missing here, so a new placement must be added to this list.
    for (auto placement : {IPMContentPlacement::dashboard, IPMContentPlacement::messages}) {
      fetchers[placement] = ipmcontent::IPMContentFetcher::create(storage, placement, validator, display, address,
                                                                  logger, time, nullptr, cookieStore);
    }
  }

  // The content module's lines go to the framework's "IPM" logger.
  std::shared_ptr<ipmcontent::IPMLogger> logger = std::make_shared<mosaicore::IPMContentLoggerAdaptor>(
      mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::IPMStuff));
  std::shared_ptr<ipmcontent::IPMContentTimeProviderProtocol> time =
      std::make_shared<ipmcontent::IPMContentSystemTimeProvider>();
  // Shared by the cache and both fetchers; `load` also reads the time of the last fetch from it.
  std::shared_ptr<ipmcontent::IPMContentStoring> storage = std::make_shared<MemoryContentStorage>();
  // The counters live for this run only, so that every run starts counting from nothing.
  std::shared_ptr<foundation::HTTPCookieStorage> cookieStore = foundation::HTTPCookieStorage::create(std::nullopt);
  std::shared_ptr<ipmcontent::IPMContentCounterCookiesManaging> cookies;
  std::shared_ptr<ipmcontent::IPMContentCaching> cache;
  std::shared_ptr<MessageDisplayer> displayer;
  std::map<IPMContentPlacement, std::shared_ptr<ipmcontent::IPMContentFetcher>> fetchers;
  std::shared_ptr<MessagePage> page = MessagePage::create();
};

// The object must be owned by a shared pointer: `load` takes a weak pointer to it, which would
// otherwise be empty, and each outcome would be dropped.
std::shared_ptr<DashboardMessaging> DashboardMessaging::create(
    std::string contentURL, std::shared_ptr<mosaicore::ProductFeaturesRegistrator> features) {
  return std::shared_ptr<DashboardMessaging>(new DashboardMessaging(std::move(contentURL), std::move(features)));
}

// `Parts` reads the member `contentURL_`, not the parameter, which has been moved from by then.
// This relies on `contentURL_` being declared before `parts_`.
DashboardMessaging::DashboardMessaging(std::string contentURL,
                                       std::shared_ptr<mosaicore::ProductFeaturesRegistrator> features)
    : contentURL_(std::move(contentURL)), parts_(std::make_unique<Parts>(contentURL_, std::move(features))) {}

// Defaulted here, after the definition of `Parts`, because a unique pointer can delete only a
// complete type.
DashboardMessaging::~DashboardMessaging() = default;

std::shared_ptr<mosaicore::IPMDisplayableContentStoring> DashboardMessaging::displayedMessages() const {
  return parts_->displayer->storage();
}

// Returns at once; the outcome arrives later on the main queue. The weak pointer keeps a pending
// fetch from prolonging this object's life, and if the object is gone by then, nothing is printed
// or posted.
void DashboardMessaging::load(IPMContentPlacement placement) {
  std::weak_ptr<DashboardMessaging> weakSelf = weak_from_this();
  parts_->fetchers.at(placement)->loadContent(kProduct)->finally(
      dispatch::DispatchQueue::main(),
      [weakSelf, placement](const toolkit::Result<foundation::Unit, IPMErrors>& outcome) {
        auto self = weakSelf.lock();
        if (!self) return;
        const auto* error = outcome.ifFailure();
        if (!error) {
          post(example::MessagesDidLoadNotification, placement, "displayed");
          return;
        }
        // The throttle is told apart from a real failure: it gets its own line, and the
        // notification carries the error's description as the outcome.
        if (*error == IPMErrors::tooEarly()) {
          auto last = self->parts_->storage->double_(ipmcontent::IPMContentFetcher::lastFetchKey(placement));
          // Measured with the clock the fetchers were given. A last fetch at 100.0 and a current
          // time of 112.6 give 12.6, printed as 13 s; with no stored time the line says 0 s.
          double ago = last ? self->parts_->time->currentTime() - *last : 0;
          example::printLine("messages: too early to fetch " + the(placement) + " again (last fetched " +
                             std::to_string(static_cast<long>(std::lround(ago))) + " s ago, within the " +
                             std::to_string(static_cast<int>(ipmcontent::IPMContentFetcher::kRefetchInterval)) +
                             "-second throttle window): nothing was sent");
          post(example::MessagesDidLoadNotification, placement, error->description());
          return;
        }
        // The pipeline's error with what caused it: the transport's failure, the HTTP status, the parse error.
        std::string failure = error->description();
        // The cause is optional; when present it follows the description after a colon. The same
        // text is printed and posted.
        if (const auto* cause = error->cause()) failure += ": " + cause->localizedDescription();
        example::printLine("messages: the load of " + the(placement) + " failed: " + failure);
        post(example::MessagesDidLoadNotification, placement, failure);
      });
}

void DashboardMessaging::close(IPMContentPlacement placement) {
  for (const auto& item : parts_->displayer->shown(placement)) {
    example::printLine("messages: the user closes \"" + item->message().title().text +
                       "\": its close is reported and it leaves the cache");
    // The close is reported before the item is removed from the cache, and both go through the
    // operator stored with the message.
    item->operating()->report(ipmcontent::IPMContentEventTypes::close);
    item->operating()->remove();
  }
  // The loop only dealt with reports and the cache; this is what empties the store that the
  // dashboard observes.
  parts_->displayer->show(placement, {});
  // Read after the removals, so the count shows what is left in the cache, which may be more than
  // was shown. No cached content counts as 0.
  auto cached = parts_->cache->cachedContent(placement);
  example::printLine("messages: " + the(placement) + " shows nothing now; its cache holds " +
                     items(cached ? cached->data.size() : 0));
  post(example::MessagesDidCloseNotification, placement);
}

void DashboardMessaging::open(IPMContentPlacement placement) {
  auto items = parts_->displayer->shown(placement);
  // With nothing shown, no action is reported and no page is opened; only the line is printed.
  if (items.empty()) {
    example::printLine("messages: " + the(placement) + " shows no message to open");
    return;
  }
  // Only the first shown message is opened, and it stays in the store. The reference points into
  // the local list, which keeps the item alive to the end of the method.
  const auto& item = items.front();
  example::printLine("messages: the user opens \"" + item->message().title().text +
                     "\": its action is reported and its page opens in the message window");
  item->operating()->report(ipmcontent::IPMContentEventTypes::action);
  // The page comes from the same base address as the content, and the placement's name travels as
  // a request parameter, not as part of the path.
  auto builder = ipmwebview::IPMFactory::sharedInstance()->createIPMURLBuilder();
  parts_->page->open(builder->constructIPMRequestWithServer(
      contentURL_ + "/ipm/page", foundation::AnyDictionary{{"placement", std::any(placementName(placement))}}));
}

}  // namespace examplescreens
