// Change-log documents from the web: a list of releases or the parser's own error, never a crash.

#include <cstdint>
#include <memory>

#include "IPMContent/APIs/Content/IPMErrors.h"
#include "IPMContent/APIs/Content/IPMLogger.h"
#include "IPMContent/Implementation/Changelog/IPMChangelogParser.h"
#include "Platform/Foundation/Values.h"

namespace {

struct QuietLogger final : ipmcontent::IPMLogger {
  void log(ipmcontent::IPMLogLevel, std::string_view, std::string_view, int,
           ipmcontent::IPMLogMessage message) override {
    (void)message();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ipmcontent::IPMChangelogParser parser(std::make_shared<QuietLogger>());
  try {
    (void)parser.parse(foundation::Data(data, data + size));
  } catch (const ipmcontent::IPMErrors&) {
  }
  return 0;
}
