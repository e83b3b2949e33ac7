#include "Mosaicore/Implementation/Startup/MCTaxonomyLocalizator.h"

#include <cstdint>
#include <string>
#include <utility>

#include "Platform/Foundation/LocalizedStrings.h"

namespace mosaicore {

namespace {

const std::string kTaxonomyTable = "taxonomy";

// The table's text for `key`, or none when the table has no entry (the look-up then answers the key).
std::optional<std::string> lookUp(const std::string& key) {
  std::string text = foundation::FrameworkBundle::localizedString(key, {}, kTaxonomyTable);
  if (text == key) return std::nullopt;
  return text;
}

}  // namespace

std::optional<TaxonomyText> MCTaxonomyLocalizator::localize(
    const koapi::KOAPIVirusScanDetectionTaxonomyProtocol& taxonomy) {
  const std::string severity = std::to_string(taxonomy.severity());
  for (std::uint32_t type : taxonomy.types()) {
    if (auto found = localize(severity + "." + std::to_string(type))) return found;
  }
  return localize(severity + ".0");
}

std::optional<TaxonomyText> MCTaxonomyLocalizator::localize(const std::string& id) {
  auto title = lookUp("@" + id + ".title");
  if (!title) return std::nullopt;
  auto text = lookUp("@" + id + ".desc");
  if (!text) return std::nullopt;
  return TaxonomyText{std::move(*title), std::move(*text)};
}

}  // namespace mosaicore
