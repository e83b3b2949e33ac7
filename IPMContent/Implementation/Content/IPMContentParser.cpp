#include "IPMContent/Implementation/Content/IPMContentParser.h"

#include <optional>
#include <utility>

#include "IPMContent/APIs/Content/IPMErrors.h"
#include "IPMContent/Implementation/Content/IPMContentTitleParser.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/TextFile.h"
#include "Platform/Foundation/UUID.h"

namespace ipmcontent {

namespace {

constexpr std::string_view kTitleTag = "ipmTitle";

// The addresses of a tracking list; empty texts are skipped and any other text must be a URL.
std::vector<foundation::URL> trackingURLs(const std::vector<std::string>& texts) {
  std::vector<foundation::URL> urls;
  urls.reserve(texts.size());
  for (const auto& text : texts) {
    if (text.empty()) continue;
    auto url = foundation::URL::string(text);
    if (!url) throw IPMErrors::invalidData();
    urls.push_back(std::move(*url));
  }
  return urls;
}

std::vector<IPMContentCounter> counters(const std::vector<IPMContentBackendCounter>& sent) {
  std::vector<IPMContentCounter> result;
  result.reserve(sent.size());
  for (const auto& counter : sent) {
    result.push_back(IPMContentCounter{foundation::trimmingWhitespacesAndNewlines(counter.name), counter.age,
                                       counter.count, counter.suspension});
  }
  return result;
}

}  // namespace

IPMContentParser::IPMContentParser(std::shared_ptr<IPMLogger> logger) : logger_(std::move(logger)) {
  if (!logger_) foundation::fatalError("IPMContentParser needs a logger");
}

std::vector<IPMContentMetadata> IPMContentParser::parse(const foundation::Data& data, IPMContentPlacement for_) const {
  std::string_view body = foundation::charactersOf(data);
  std::vector<IPMContentFailableDecodable<IPMContentBackendData>> elements;
  try {
    elements = decodeContentDocument(body);
  } catch (const foundation::JSONError& error) {
    logger_->info(
        [placement = foundation::rawValue(for_), description = error.description()] {
          return "Could not parse data for " + placement + ". Error " + description;
        },
        "parse");
    logger_->debug(
        [text = foundation::isValidUTF8(body) ? std::string(body) : std::string()] { return "Received data: " + text; },
        "parse");
    throw IPMErrors::invalidData().causedBy(error.nsError());
  }

  std::vector<IPMContentMetadata> items;
  items.reserve(elements.size());
  for (const auto& element : elements) {
    if (!element.content) continue;
    try {
      items.push_back(convert(*element.content, for_));
    } catch (const foundation::Error&) {
      // A bad item costs only itself.
    }
  }
  return items;
}

IPMContentMetadata IPMContentParser::convert(const IPMContentBackendData& data, IPMContentPlacement placement) const {
  auto category = foundation::fromRawValue<IPMContentCategories>(data.category);
  if (!category) {
    logger_->warning([value = data.category] { return "Unknown content " + value; }, "convert");
    throw IPMErrors::invalidData();
  }
  auto color = foundation::fromRawValue<IPMContentColorSchemes>(data.customColor);
  if (!color) {
    logger_->warning([value = data.customColor] { return "Unknown content " + value; }, "convert");
    throw IPMErrors::invalidData();
  }
  // Only checked: the action keeps the parameters' texts as they came.
  (void)parsedJSONs(data.action.params);

  auto [titleText, highlight] = IPMContentTitleParser().parseTitleMarkup(data.title, kTitleTag, *logger_);

  IPMContentEventTracking tracking;
  tracking.onView = trackingURLs(data.viewTracking);
  tracking.onAction = trackingURLs(data.actionTracking);
  tracking.onClose = trackingURLs(data.closeTracking);

  IPMContentCounters eventCounters;
  eventCounters[IPMContentEventTypes::action] = counters(data.counters.action);
  eventCounters[IPMContentEventTypes::close] = counters(data.counters.close);
  eventCounters[IPMContentEventTypes::download] = counters(data.counters.download);
  eventCounters[IPMContentEventTypes::view] = counters(data.counters.view);

  std::optional<foundation::URL> illustrationURL;
  if (data.illustrationURL && !data.illustrationURL->empty()) {
    illustrationURL = foundation::URL::string(*data.illustrationURL);
    if (!illustrationURL) throw IPMErrors::invalidData();
  }

  return IPMContentMetadata(
      foundation::UUID().uuidString(), placement, *category, data.priority, data.icon, data.illustration,
      std::move(illustrationURL), IPMContentTitle(std::move(titleText), highlight), data.desc,
      IPMContentAction(data.action.buttonCaption, *color, data.action.fncName, data.action.params),
      data.ignorable.value_or(false), std::move(tracking), std::move(eventCounters));
}

std::vector<nlohmann::json> parsedJSONs(const std::vector<std::string>& texts) {
  std::vector<nlohmann::json> values;
  values.reserve(texts.size());
  for (const auto& text : texts) values.push_back(foundation::parseJSONContainer(text));
  return values;
}

}  // namespace ipmcontent
