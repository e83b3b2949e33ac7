#pragma once

#include <optional>
#include <string>

#include "Platform/KOAPI/KOAPIVirusScanDetectionTaxonomyProtocol.h"

namespace mosaicore {

// The title and description of a detection's taxonomy.
struct TaxonomyText {
  std::string title;
  std::string text;
  friend bool operator==(const TaxonomyText&, const TaxonomyText&) = default;
};

// Turns the taxonomy of a detection into a localized title and description, from the string table
// "taxonomy" of the framework's resources. Usable from any thread.
struct MCTaxonomyLocalizator {
  MCTaxonomyLocalizator() = delete;

  // The texts of the first of the taxonomy's types that has both ("<severity>.<type>", in list order),
  // else those of "<severity>.0", else none.
  static std::optional<TaxonomyText> localize(const koapi::KOAPIVirusScanDetectionTaxonomyProtocol& taxonomy);
  // The texts under "@<id>.title" and "@<id>.desc"; none unless the table has both.
  static std::optional<TaxonomyText> localize(const std::string& id);
};

}  // namespace mosaicore
