#include "IPMContent/Implementation/Changelog/IPMChangelogParser.h"

#include <string>
#include <string_view>

#include "IPMContent/APIs/Content/IPMErrors.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/TextFile.h"

namespace ipmcontent {

namespace detail {

// A highlight as the document holds it.
struct IPMChangelogBackendItemHighlight {
  std::string title;
  std::optional<std::string> type;
};

// A release as the document holds it.
struct IPMChangelogBackendItem {
  std::string version;
  std::string releaseDate;
  std::string referer;
  std::optional<std::vector<IPMChangelogBackendItemHighlight>> highlights;
};

void from_json(const nlohmann::json& j, IPMChangelogBackendItemHighlight& highlight) {
  highlight.title = foundation::json::requireString(j, "title");
  highlight.type = foundation::json::optionalString(j, "type");
}

void from_json(const nlohmann::json& j, IPMChangelogBackendItem& item) {
  namespace json = foundation::json;
  item.version = json::requireString(j, "version");
  item.releaseDate = json::requireString(j, "release_date");
  item.referer = json::requireString(j, "referer");
  item.highlights = json::getIfPresent<std::vector<IPMChangelogBackendItemHighlight>>(j, "highlights");
}

}  // namespace detail

IPMChangelogParser::IPMChangelogParser(std::shared_ptr<IPMLogger> logger) : logger_(std::move(logger)) {
  dateFormatter_.setLocale("en_US_POSIX");
  dateFormatter_.setDateFormat(kDateFormat);
  dateFormatter_.setLenient(false);
}

std::vector<IPMChangelogItem> IPMChangelogParser::parse(const foundation::Data& data) const {
  static constexpr std::string_view kFunction = "parse(data:)";
  std::string_view text = foundation::charactersOf(data);
  std::vector<detail::IPMChangelogBackendItem> objects;
  try {
    objects = foundation::json::get<std::vector<detail::IPMChangelogBackendItem>>(foundation::parseJSON(text));
  } catch (const foundation::JSONError& error) {
    logger_->info([description = error.description()] { return "Could not parse data. Error " + description; },
                  kFunction);
    logger_->debug(
        [received = std::string(text)] {
          return "Received data: " + (foundation::isValidUTF8(received) ? received : std::string());
        },
        kFunction);
    throw IPMErrors::invalidData();
  }
  std::vector<IPMChangelogItem> items;
  items.reserve(objects.size());
  for (const auto& object : objects) {
    if (auto item = process(object)) items.push_back(std::move(*item));
  }
  return items;
}

std::optional<IPMChangelogItem> IPMChangelogParser::process(const detail::IPMChangelogBackendItem& object) const {
  static constexpr std::string_view kFunction = "process(object:)";
  auto date = dateFormatter_.date(object.releaseDate);
  if (!date) {
    logger_->warning([text = object.releaseDate] { return "Could not parse date " + text; }, kFunction);
    return std::nullopt;
  }
  std::vector<IPMChangelogItemHighlight> highlights;
  if (object.highlights) {
    highlights.reserve(object.highlights->size());
    for (const auto& highlight : *object.highlights) {
      auto converted = process(highlight);
      if (!converted) return std::nullopt;
      highlights.push_back(std::move(*converted));
    }
  }
  return IPMChangelogItem(object.version, *date, object.referer, std::move(highlights));
}

std::optional<IPMChangelogItemHighlight> IPMChangelogParser::process(
    const detail::IPMChangelogBackendItemHighlight& highlight) const {
  static constexpr std::string_view kFunction = "process(highlight:)";
  if (!highlight.type || *highlight.type == "normal") return IPMChangelogItemHighlight(highlight.title, false);
  if (*highlight.type == "premium") return IPMChangelogItemHighlight(highlight.title, true);
  logger_->warning([type = *highlight.type] { return "Invalid highlight type " + type; }, kFunction);
  return std::nullopt;
}

}  // namespace ipmcontent
