#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "IPMContent/APIs/Content/IPMLogger.h"
#include "IPMContent/Implementation/Changelog/IPMChangelogItem.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Values.h"

namespace ipmcontent {

namespace detail {
struct IPMChangelogBackendItem;
struct IPMChangelogBackendItemHighlight;
}  // namespace detail

// Reads the change-log document: a JSON array of releases ("version", "release_date" as
// "yyyy-MM-dd'T'HH:mm:ss.SSSZ", "referer", and optional "highlights" with a "title" and an optional
// "type" of "normal" or "premium"). Dates are read strictly, in the POSIX locale. Immutable once made;
// any thread.
class IPMChangelogParser {
 public:
  static constexpr const char* kDateFormat = "yyyy-MM-dd'T'HH:mm:ss.SSSZ";

  explicit IPMChangelogParser(std::shared_ptr<IPMLogger> logger);

  // The releases of the document, in document order; a release whose date or highlight type is invalid
  // is left out. Throws `IPMErrors::invalidData` when the document is not an array of releases.
  std::vector<IPMChangelogItem> parse(const foundation::Data& data) const;

 private:
  std::optional<IPMChangelogItem> process(const detail::IPMChangelogBackendItem& object) const;
  std::optional<IPMChangelogItemHighlight> process(const detail::IPMChangelogBackendItemHighlight& highlight) const;

  std::shared_ptr<IPMLogger> logger_;
  foundation::DateFormatter dateFormatter_;
};

}  // namespace ipmcontent
