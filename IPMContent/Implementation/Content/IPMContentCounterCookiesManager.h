#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentCounterCookiesManaging.h"
#include "IPMContent/APIs/Content/IPMContentTimeProviderProtocol.h"
#include "IPMContent/APIs/Content/IPMLogger.h"
#include "Platform/Foundation/HTTPCookieStorage.h"

namespace ipmcontent {

// Keeps each counter's history as a cookie "ViewCounter_<event>_<name>" whose value lists the event times
// in whole seconds since 1970 ("1700000000,1700000010"), with the counter's age as its maximum age, on a
// domain that matches no host so that only the content request carries it. A counter's history is the
// cookie of that name on that domain at the path "/", one look-up in the store's index (a cookie of the
// same name elsewhere is not this manager's). Holds no state of its own; any thread (the cookie store is
// thread-safe).
class IPMContentCounterCookiesManager final : public IPMContentCounterCookiesManaging {
 public:
  // The most items `evaluate` chooses.
  static constexpr std::size_t kMaximumItems = 2;
  static constexpr std::string_view kCookiePrefix = "ViewCounter_";
  static constexpr std::string_view kCookieDomain = "dont-send-by-default";

  // `timeProvider` defaults to the system clock, `cookieStorage` to the process's shared store.
  explicit IPMContentCounterCookiesManager(std::shared_ptr<IPMLogger> logger,
                                           std::shared_ptr<IPMContentTimeProviderProtocol> timeProvider = nullptr,
                                           std::shared_ptr<foundation::HTTPCookieStorage> cookieStorage = nullptr);

  // The cookie name of a counter of an event.
  static std::string cookieName(IPMContentEventTypes event, const IPMContentCounter& counter);
  // The times a cookie value lists, in order: pieces between "," that read as decimal numbers.
  static std::vector<double> times(std::string_view cookieValue);

  // Counters whose name is not an HTTP token are not recorded (a warning says so): their name would
  // break the cookie header. The maximum age is the age truncated to whole seconds and held to the 32-bit
  // range; a counter whose age is not a number is not recorded either (with a warning).
  void recordCounterEvent(IPMContentEventTypes event, const std::vector<IPMContentCounter>& counters) override;
  std::map<std::string, std::string> counterCookieRequestHeaders() override;
  std::vector<IPMContentMetadata> evaluate(const std::vector<IPMContentMetadata>& contents, IPMContentPlacement for_,
                                           const IPMContentMetadataValidating& with) override;

 private:
  std::shared_ptr<IPMLogger> logger_;
  std::shared_ptr<IPMContentTimeProviderProtocol> timeProvider_;
  std::shared_ptr<foundation::HTTPCookieStorage> cookieStorage_;
};

}  // namespace ipmcontent
