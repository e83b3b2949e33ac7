#pragma once

// The change log as the host receives it: one item per release with its highlights, and the host's
// locator of the change-log document.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IPMContent/APIs/Content/IPMErrors.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Promise.h"

namespace ipmcontent {

class IPMChangelogParser;

// One highlight of a release. A plain value, made by the parser only.
class IPMChangelogItemHighlight {
 public:
  const std::string& title() const { return title_; }
  bool isPremium() const { return isPremium_; }

  friend bool operator==(const IPMChangelogItemHighlight&, const IPMChangelogItemHighlight&) = default;

 private:
  friend class IPMChangelogParser;
  IPMChangelogItemHighlight(std::string title, bool isPremium) : title_(std::move(title)), isPremium_(isPremium) {}

  std::string title_;
  bool isPremium_;
};

// One release: its version text, release date, the server's "referer" text passed through, and its
// highlights in document order. A plain value, made by the parser only.
class IPMChangelogItem {
 public:
  const std::string& version() const { return version_; }
  foundation::Date releaseDate() const { return releaseDate_; }
  const std::string& referer() const { return referer_; }
  const std::vector<IPMChangelogItemHighlight>& highlights() const { return highlights_; }

  friend bool operator==(const IPMChangelogItem&, const IPMChangelogItem&) = default;

 private:
  friend class IPMChangelogParser;
  IPMChangelogItem(std::string version, foundation::Date releaseDate, std::string referer,
                   std::vector<IPMChangelogItemHighlight> highlights)
      : version_(std::move(version)),
        releaseDate_(releaseDate),
        referer_(std::move(referer)),
        highlights_(std::move(highlights)) {}

  std::string version_;
  foundation::Date releaseDate_;
  std::string referer_;
  std::vector<IPMChangelogItemHighlight> highlights_;
};

// Where the change log lives, implemented by the host: a file URL or a web address.
class IPMChangelogURLBuilding : public virtual foundation::Object {
 public:
  virtual std::shared_ptr<toolkit::Promise<foundation::URL, IPMErrors>> changelogURL() = 0;
};

}  // namespace ipmcontent
