// Message content documents from untrusted bytes through the content parser, then every item it gives
// through the action validator and the persisted form and back: either items or a clear error, never a
// crash. The same bytes are also read as one title's markup.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "IPMContent/APIs/Content/IPMErrors.h"
#include "IPMContent/Implementation/Content/IPMContentGeneralActionValidator.h"
#include "IPMContent/Implementation/Content/IPMContentParser.h"
#include "IPMContent/Implementation/Content/IPMContentTitleParser.h"
#include "Platform/Foundation/JSON.h"

namespace {

using namespace ipmcontent;

// Builds every message, as a logger that writes all levels would.
class EvaluatingLogger final : public IPMLogger {
 public:
  void log(IPMLogLevel, std::string_view, std::string_view, int, IPMLogMessage closure) override {
    if (closure) (void)closure();
  }
};

// A feature that accepts every route that is not empty.
class AcceptingValidator final : public IPMContentFeaturesValidator {
 public:
  std::optional<std::string> validate(const std::string& url) const override {
    if (url.empty()) return std::nullopt;
    return "Route/" + url;
  }
};

class Registrator final : public IPMContentValidatorsRegistrator {
 public:
  std::vector<std::shared_ptr<IPMContentFeaturesValidator>> validators() const override {
    return {std::make_shared<AcceptingValidator>()};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto logger = std::make_shared<EvaluatingLogger>();
  static const IPMContentParser parser(logger);
  static const Registrator features;

  std::vector<IPMContentMetadata> items;
  try {
    items = parser.parse(foundation::Data(data, data + size), IPMContentPlacement::dashboard);
  } catch (const IPMErrors&) {
  }
  for (const auto& item : items) {
    (void)IPMContentGeneralActionValidator::parse(item, features, *logger);
    // What the cache writes, it must read back as the same item.
    std::string stored = foundation::serializeJSON(nlohmann::json(item));
    IPMContentMetadata reloaded = foundation::json::get<IPMContentMetadata>(foundation::parseJSON(stored));
    if (!(reloaded == item) || reloaded.title() != item.title() || reloaded.action() != item.action() ||
        reloaded.eventTracking() != item.eventTracking() || reloaded.counters() != item.counters()) {
      std::abort();
    }
  }

  try {
    std::string_view title = foundation::charactersOf(data, size);
    (void)IPMContentTitleParser().parseTitleMarkup(title, "ipmTitle", *logger);
  } catch (const IPMErrors&) {
  }
  return 0;
}
