#pragma once

// The markup of message titles: XML text in which a `span` element whose "class" names a colour
// ("color-ok", "color-attention", "color-critical", "color-premium") marks a highlighted run.

#include <string>
#include <string_view>
#include <utility>

#include "IPMContent/APIs/Content/IPMContentEnumerations.h"
#include "IPMContent/APIs/Content/IPMLogger.h"

namespace ipmcontent {

// Turns title markup into plain text with highlight markers. Keeps no state: any thread.
class IPMContentTitleParser {
 public:
  // The text of `title` read inside an element named `tag`, with "[h]" and "[/h]" around each recognised
  // span, and the highlight of the last recognised span (`ok` without one). Character and built-in entity
  // references arrive resolved; CDATA sections, comments and processing instructions give no text. Broken
  // markup, an undefined entity or a document type declaration is logged at debug level and throws
  // `IPMErrors::invalidData`.
  std::pair<std::string, IPMContentHighlight> parseTitleMarkup(std::string_view title, std::string_view tag,
                                                               IPMLogger& logger) const;
};

}  // namespace ipmcontent
