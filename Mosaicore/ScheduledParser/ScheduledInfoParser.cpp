#include "Mosaicore/ScheduledParser/ScheduledInfoParser.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace mosaicore {

namespace {

constexpr const char* kParseFunction = "parse(contextData:logger:)";

// The whole of `text` is a number: an optional sign, then what `from_chars` reads (which knows no
// locale, no leading space and no "+").
bool readsAsDouble(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::optional<std::int64_t> readsAsInteger(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string ScheduledScanInfoType::description() const {
  return "ScheduledScanInfoType(rawValue: \"" + rawValue + "\")";
}

std::string ParsingError::description() const { return "ParsingError.invalidFormat"; }

std::string ScheduledInfoParser::createContextData(std::int64_t userId, const ScheduledScanInfoType& scanType,
                                                   const std::optional<std::string>& customString) {
  std::string context = "1.0:" + std::to_string(userId) + ":" + scanType.rawValue;
  if (customString) context += ":" + *customString;
  return context;
}

ScheduledInfoParser::ContextData ScheduledInfoParser::parse(std::string_view contextData,
                                                            const ExceptionSafeLogger& logger) {
  auto fail = [&](std::string message) -> ParsingError {
    logger.error(std::move(message), kParseFunction);
    return ParsingError::invalidFormat();
  };

  // At most the first three separators matter: the rest stays in the custom string as it is.
  std::string_view parts[3];
  std::size_t count = 0;
  std::string_view rest = contextData;
  bool hasCustom = false;
  while (count < 3) {
    auto separator = rest.find(':');
    parts[count++] = rest.substr(0, separator);
    if (separator == std::string_view::npos) {
      rest = {};
      break;
    }
    rest.remove_prefix(separator + 1);
    if (count == 3) hasCustom = true;
  }
  // Messages are made only on failure: a context that reads well costs no text.
  auto quoted = [](std::string_view text) { return "'" + std::string(text) + "'"; };
  if (count < 3) throw fail("Incorrect contextData format: " + quoted(contextData));
  if (!readsAsDouble(parts[0]))
    throw fail("Incorrect version format: " + quoted(parts[0]) + " in " + quoted(contextData));
  auto userId = readsAsInteger(parts[1]);
  if (!userId) throw fail("Incorrect userId format: " + quoted(parts[1]) + " in " + quoted(contextData));
  ScheduledScanInfoType scanType{std::string(parts[2])};
  const auto& all = ScheduledScanInfoType::all;
  if (std::find(all.begin(), all.end(), scanType) == all.end()) {
    throw fail("Incorrect scheduled task scan type: " + quoted(scanType.description()) + " in: " + quoted(contextData));
  }
  return {*userId, std::move(scanType), hasCustom ? std::string(rest) : std::string()};
}

}  // namespace mosaicore
