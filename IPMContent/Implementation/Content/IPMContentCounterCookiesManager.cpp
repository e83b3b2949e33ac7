#include "IPMContent/Implementation/Content/IPMContentCounterCookiesManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "IPMContent/Implementation/Content/IPMContentSystemTimeProvider.h"

namespace ipmcontent {

namespace {

using foundation::HTTPCookie;

// Recording reads a counter's cookie and writes it back changed; deleting the expired ones reads and
// deletes. Each such step is taken whole under this lock, so that a concurrent one loses no view. One
// lock for every manager: managers of one process may share a cookie store.
std::mutex& counterCookiesMutex() {
  static std::mutex mutex;
  return mutex;
}

// The times of each counter cookie, read from the store once per name and operation: an operation
// sees every cookie as it was when it first asked for it, as if it had read the whole store at once,
// at the cost of one look-up per name.
class CookieTimes {
 public:
  explicit CookieTimes(const foundation::HTTPCookieStorage& storage) : storage_(storage) {}

  // None when the store holds no counter cookie of this name.
  const std::optional<std::vector<double>>& of(const std::string& name) {
    auto [entry, inserted] = times_.try_emplace(name);
    if (inserted) {
      if (auto value = storage_.firstCookieValueNamed(name)) {
        entry->second = IPMContentCounterCookiesManager::times(*value);
      }
    }
    return entry->second;
  }

 private:
  const foundation::HTTPCookieStorage& storage_;
  std::unordered_map<std::string, std::optional<std::vector<double>>> times_;
};

// Seconds as a whole number of seconds (truncated toward zero), or none beyond the signed 64-bit range.
std::optional<std::int64_t> wholeSeconds(double seconds) {
  if (!std::isfinite(seconds)) return std::nullopt;
  double truncated = std::trunc(seconds);
  // 2^63 is exact as a double; everything below it converts without overflow.
  if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(truncated);
}

std::int64_t maximumAge(double age) {
  double truncated = std::trunc(age);
  truncated = std::clamp(truncated, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                         static_cast<double>(std::numeric_limits<std::int32_t>::max()));
  return static_cast<std::int64_t>(truncated);
}

std::size_t countSince(const std::vector<double>& times, double since) {
  return static_cast<std::size_t>(std::count_if(times.begin(), times.end(), [since](double t) { return t >= since; }));
}

// The shortest decimal text that reads back as `value`, with a fractional digit when it has no exponent:
// positional from 0.0001 up to 2^53 ("86400.0", "1700000000.5", "0.25"), with an exponent beyond
// ("1e+16", "1e-05").
std::string decimalText(double value) {
  char buffer[400];
  double magnitude = std::fabs(value);
  bool positional = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
  auto [end, error] = positional ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                 : std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

IPMContentCounterCookiesManager::IPMContentCounterCookiesManager(
    std::shared_ptr<IPMLogger> logger, std::shared_ptr<IPMContentTimeProviderProtocol> timeProvider,
    std::shared_ptr<foundation::HTTPCookieStorage> cookieStorage)
    : logger_(std::move(logger)),
      timeProvider_(timeProvider ? std::move(timeProvider) : std::make_shared<IPMContentSystemTimeProvider>()),
      cookieStorage_(cookieStorage
                         ? std::move(cookieStorage)
                         : std::shared_ptr<foundation::HTTPCookieStorage>(foundation::HTTPCookieStorage::shared())) {}

std::string IPMContentCounterCookiesManager::cookieName(IPMContentEventTypes event, const IPMContentCounter& counter) {
  std::string name(kCookiePrefix);
  name += foundation::rawValue(event);
  name += '_';
  name += counter.name;
  return name;
}

std::vector<double> IPMContentCounterCookiesManager::times(std::string_view cookieValue) {
  std::vector<double> result;
  while (!cookieValue.empty()) {
    auto comma = cookieValue.find(',');
    std::string_view piece = cookieValue.substr(0, comma);
    cookieValue = comma == std::string_view::npos ? std::string_view() : cookieValue.substr(comma + 1);
    if (piece.empty()) continue;
    std::string_view digits = piece.front() == '+' ? piece.substr(1) : piece;
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) continue;
    result.push_back(value);
  }
  return result;
}

void IPMContentCounterCookiesManager::recordCounterEvent(IPMContentEventTypes event,
                                                         const std::vector<IPMContentCounter>& counters) {
  static constexpr std::string_view kFunction = "recordCounterEvent";
  std::lock_guard lock(counterCookiesMutex());
  const double now = timeProvider_->currentTime();
  if (counters.empty()) return;
  const auto nowSeconds = wholeSeconds(now);
  if (!nowSeconds) return;  // a clock that answers no usable time records nothing
  // Read before any of this call's writes, so that a second counter of the same name starts again from
  // the stored cookie.
  CookieTimes stored(*cookieStorage_);

  for (const IPMContentCounter& counter : counters) {
    if (!HTTPCookie::isToken(counter.name)) {
      // Such a name would end the cookie early or start another one in the request header.
      logger_->warning([name = counter.name] { return "Invalid counter name " + name; }, kFunction);
      continue;
    }
    if (std::isnan(counter.age)) {
      logger_->warning([name = counter.name] { return "Invalid counter age for " + name; }, kFunction);
      continue;
    }
    const std::string name = cookieName(event, counter);
    std::string value;
    auto append = [&value](std::int64_t seconds) {
      if (!value.empty()) value += ',';
      value += std::to_string(seconds);
    };
    if (const auto& times = stored.of(name)) {
      for (double time : *times) {
        if (!(time >= now - counter.age)) continue;
        if (auto seconds = wholeSeconds(time)) append(*seconds);
      }
    }
    append(*nowSeconds);

    auto cookie = HTTPCookie::cookie(
        {
            {foundation::HTTPCookiePropertyKey::name, name},
            {foundation::HTTPCookiePropertyKey::value, value},
            {foundation::HTTPCookiePropertyKey::version, "1"},
            {foundation::HTTPCookiePropertyKey::domain, std::string(kCookieDomain)},
            {foundation::HTTPCookiePropertyKey::path, "/"},
            {foundation::HTTPCookiePropertyKey::maximumAge, std::to_string(maximumAge(counter.age))},
        },
        foundation::Date{now});
    if (cookie) cookieStorage_->setCookie(*cookie);
  }
}

std::map<std::string, std::string> IPMContentCounterCookiesManager::counterCookieRequestHeaders() {
  const double now = timeProvider_->currentTime();
  {
    std::lock_guard lock(counterCookiesMutex());
    for (const HTTPCookie& cookie : cookieStorage_->cookies()) {
      if (cookie.expiresDate() && cookie.expiresDate()->timeIntervalSince1970 <= now) {
        cookieStorage_->deleteCookie(cookie);
      }
    }
  }
  std::vector<HTTPCookie> counterCookies;
  for (const HTTPCookie& cookie : cookieStorage_->cookies()) {
    if (cookie.name().starts_with(kCookiePrefix)) counterCookies.push_back(cookie);
  }
  return HTTPCookie::requestHeaderFields(counterCookies);
}

std::vector<IPMContentMetadata> IPMContentCounterCookiesManager::evaluate(
    const std::vector<IPMContentMetadata>& contents, IPMContentPlacement, const IPMContentMetadataValidating& with) {
  static constexpr std::string_view kFunction = "evaluate(contents:for:with:)";
  CookieTimes stored(*cookieStorage_);
  const double now = timeProvider_->currentTime();
  std::unordered_map<std::string, std::int64_t> counts;

  for (const IPMContentMetadata& item : contents) {
    for (const auto& [event, counters] : item.counters()) {
      for (const IPMContentCounter& counter : counters) {
        const std::string name = cookieName(event, counter);
        const auto& times = stored.of(name);
        counts[name] = times ? static_cast<std::int64_t>(countSince(*times, now - counter.age)) : 0;
      }
    }
  }

  std::vector<const IPMContentMetadata*> sorted;
  sorted.reserve(contents.size());
  for (const IPMContentMetadata& item : contents) sorted.push_back(&item);
  std::stable_sort(sorted.begin(), sorted.end(), [](const IPMContentMetadata* a, const IPMContentMetadata* b) {
    return a->priority() < b->priority();
  });

  std::vector<IPMContentMetadata> result;
  for (const IPMContentMetadata* item : sorted) {
    if (!with.isValid(*item)) continue;
    bool valid = true;
    for (const auto& [event, counters] : item->counters()) {
      for (const IPMContentCounter& counter : counters) {
        const std::string name = cookieName(event, counter);
        auto found = counts.find(name);
        const std::int64_t current = found == counts.end() ? 0 : found->second;
        if (counter.count && current >= *counter.count) {
          logger_->debug([name] { return "Content invalid. Counter too high for " + name; }, kFunction);
          valid = false;
          break;
        }
        if (counter.suspension) {
          if (const auto& recorded = stored.of(name)) {
            if (!recorded->empty() && *counter.suspension + recorded->back() > now) {
              logger_->debug(
                  [name, suspension = *counter.suspension, last = recorded->back(), now] {
                    return "Still in suspension period " + name + ". Suspension " + decimalText(suspension) +
                           ". LastDisplay " + decimalText(last) + ". Now " + decimalText(now) + ".";
                  },
                  kFunction);
              valid = false;
              break;
            }
          }
        }
        counts[name] = current + 1;
      }
      if (!valid) break;
    }
    if (!valid) continue;
    result.push_back(*item);
    if (result.size() == kMaximumItems) break;
  }
  return result;
}

}  // namespace ipmcontent
