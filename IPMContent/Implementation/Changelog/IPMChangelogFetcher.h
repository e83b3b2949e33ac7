#pragma once

#include <memory>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentHTTPFetching.h"
#include "IPMContent/APIs/Content/IPMErrors.h"
#include "IPMContent/APIs/Content/IPMLogger.h"
#include "IPMContent/Implementation/Changelog/IPMChangelogItem.h"
#include "IPMContent/Implementation/Changelog/IPMChangelogParser.h"
#include "ToolKit/Promise.h"

namespace ipmcontent {

// Loads the change log from where the host's URL builder says: a file, read at once, or a web address,
// fetched over HTTP. Nothing is cached; each run of the promise loads afresh. Any thread; the outcome
// arrives on the thread that completed the URL (a file) or the HTTP fetch (the web).
class IPMChangelogFetcher {
 public:
  IPMChangelogFetcher(std::shared_ptr<IPMLogger> logger, std::shared_ptr<IPMChangelogURLBuilding> urlBuilder);

  // Fails with the URL builder's error, `noContent` for an unreadable file or an HTTP answer other than
  // status 200, and `invalidData` without an HTTP answer or for a document that does not decode.
  std::shared_ptr<toolkit::Promise<std::vector<IPMChangelogItem>, IPMErrors>> loadChangelog() const;

 private:
  std::shared_ptr<IPMChangelogURLBuilding> urlBuilder_;
  std::shared_ptr<const IPMChangelogParser> parser_;
  std::shared_ptr<IPMContentHTTPFetching> fetcher_;
  std::shared_ptr<IPMLogger> logger_;
};

}  // namespace ipmcontent
