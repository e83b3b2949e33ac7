#pragma once

// The content parser: the server's JSON document of one placement turned into message items, a bad item
// costing only itself.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "IPMContent/APIs/Content/IPMContentDataParsing.h"
#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "IPMContent/APIs/Content/IPMLogger.h"
#include "IPMContent/Implementation/Content/IPMContentBackendData.h"

namespace ipmcontent {

// Reads content documents (see IPMContentBackendData.h for their form). Keeps no state between calls:
// any thread, several at once.
class IPMContentParser : public IPMContentDataParsing {
 public:
  explicit IPMContentParser(std::shared_ptr<IPMLogger> logger);

  // The converted items of the document, in document order, each with a new `uniqueId` and `for_` as its
  // placement. An element that does not decode is left out silently; one whose category or button colour
  // is unknown, whose title markup is broken, or whose parameters or addresses do not read is left out
  // after the log line of its fault, if any. Throws `IPMErrors::invalidData`, after an info line and a
  // debug line with the body, only when the body is not JSON or its top level is not an array.
  std::vector<IPMContentMetadata> parse(const foundation::Data& data, IPMContentPlacement for_) const override;

  const std::shared_ptr<IPMLogger>& logger() const { return logger_; }

 private:
  // One decoded item as a message item; throws `IPMErrors::invalidData` or the JSON reader's error.
  IPMContentMetadata convert(const IPMContentBackendData& data, IPMContentPlacement placement) const;

  std::shared_ptr<IPMLogger> logger_;
};

// The JSON value of each text, in order. Each must be a JSON object or array: a bare number, text or
// literal, or text that is not JSON, throws `foundation::JSONError`, and the texts after it are not read.
std::vector<nlohmann::json> parsedJSONs(const std::vector<std::string>& texts);

}  // namespace ipmcontent
