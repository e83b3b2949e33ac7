#pragma once

// One message item and the small values it is made of, with the persisted form in which the content
// cache stores and reloads items. All of them are plain values: copy them between threads freely.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "IPMContent/APIs/Content/IPMContentEnumerations.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"

namespace ipmcontent {

// An item's title: its plain text, with the markers "[h]" and "[/h]" around highlighted runs, and its
// emphasis.
struct IPMContentTitle {
  IPMContentTitle() = default;
  IPMContentTitle(std::string text, IPMContentHighlight highlight) : text(std::move(text)), highlight(highlight) {}

  std::string text;
  IPMContentHighlight highlight = IPMContentHighlight::ok;

  friend bool operator==(const IPMContentTitle&, const IPMContentTitle&) = default;
};

// An item's button: its caption, its colour scheme and the function it runs with the function's
// parameters in server order (see `IPMContentGeneralActionValidator` for the function's grammar).
struct IPMContentAction {
  IPMContentAction() = default;
  IPMContentAction(std::string title, IPMContentColorSchemes color, std::string function,
                   std::vector<std::string> params)
      : title(std::move(title)), color(color), function(std::move(function)), params(std::move(params)) {}

  std::string title;
  IPMContentColorSchemes color = IPMContentColorSchemes::primary;
  std::string function;
  std::vector<std::string> params;

  friend bool operator==(const IPMContentAction&, const IPMContentAction&) = default;
};

// The tracking addresses requested when an item is shown, when its button is used and when it is closed.
struct IPMContentEventTracking {
  std::vector<foundation::URL> onView;
  std::vector<foundation::URL> onAction;
  std::vector<foundation::URL> onClose;

  friend bool operator==(const IPMContentEventTracking&, const IPMContentEventTracking&) = default;
};

// One rule limiting how often an item may be shown, attached to one event type: events recorded under
// `name` count for `age` seconds; at `count` of them or more the item is no longer valid (none: no limit),
// and for `suspension` seconds after the last one it is held back (none: no hold).
struct IPMContentCounter {
  std::string name;
  double age = 0;
  std::optional<std::int8_t> count;
  std::optional<double> suspension;

  friend bool operator==(const IPMContentCounter&, const IPMContentCounter&) = default;
};

// The view counters of an item per event type; event types without counters have no entry.
using IPMContentCounters = std::map<IPMContentEventTypes, std::vector<IPMContentCounter>>;

// The read-only view of an item that the content module hands to host displayers, validators and the
// displayable storage.
class IPMContentMetadataProtocol : public virtual foundation::Object {
 public:
  virtual const std::string& uniqueId() const = 0;
  virtual IPMContentPlacement placement() const = 0;
  virtual IPMContentCategories category() const = 0;
  virtual std::int32_t priority() const = 0;
  virtual const std::optional<std::string>& iconID() const = 0;
  virtual const std::optional<std::string>& illustrationID() const = 0;
  virtual const std::optional<foundation::URL>& illustrationURL() const = 0;
  virtual const IPMContentTitle& title() const = 0;
  virtual const std::string& text() const = 0;
  virtual const IPMContentAction& action() const = 0;
  virtual bool ignorable() const = 0;
};

// One message item. Its fields are fixed when it is made; two items are equal when their `uniqueId`s
// are, whatever else they hold. Items are not hashable.
class IPMContentMetadata final : public IPMContentMetadataProtocol {
 public:
  IPMContentMetadata(std::string uniqueId, IPMContentPlacement placement, IPMContentCategories category,
                     std::int32_t priority, std::optional<std::string> iconID,
                     std::optional<std::string> illustrationID, std::optional<foundation::URL> illustrationURL,
                     IPMContentTitle title, std::string text, IPMContentAction action, bool ignorable,
                     IPMContentEventTracking eventTracking, IPMContentCounters counters);

  const std::string& uniqueId() const override { return uniqueId_; }
  IPMContentPlacement placement() const override { return placement_; }
  IPMContentCategories category() const override { return category_; }
  std::int32_t priority() const override { return priority_; }
  const std::optional<std::string>& iconID() const override { return iconID_; }
  const std::optional<std::string>& illustrationID() const override { return illustrationID_; }
  const std::optional<foundation::URL>& illustrationURL() const override { return illustrationURL_; }
  const IPMContentTitle& title() const override { return title_; }
  const std::string& text() const override { return text_; }
  const IPMContentAction& action() const override { return action_; }
  bool ignorable() const override { return ignorable_; }
  const IPMContentEventTracking& eventTracking() const { return eventTracking_; }
  const IPMContentCounters& counters() const { return counters_; }

  friend bool operator==(const IPMContentMetadata& a, const IPMContentMetadata& b) {
    return a.uniqueId_ == b.uniqueId_;
  }

 private:
  std::string uniqueId_;
  IPMContentPlacement placement_;
  IPMContentCategories category_;
  std::int32_t priority_;
  std::optional<std::string> iconID_;
  std::optional<std::string> illustrationID_;
  std::optional<foundation::URL> illustrationURL_;
  IPMContentTitle title_;
  std::string text_;
  IPMContentAction action_;
  bool ignorable_;
  IPMContentEventTracking eventTracking_;
  IPMContentCounters counters_;
};

// The persisted form: objects keyed by the field names, optional fields left out when empty, enumerations
// as their raw values, URLs as their text, and the counters as one flat array that alternates an event
// type's raw value and its counters. Decoding is strict (`foundation::JSONError` for a missing key, a
// wrong type, an unknown raw value, a `count` outside -128...127 or a text that is no URL) and keeps the
// stored `uniqueId`.
void to_json(nlohmann::json& j, const IPMContentTitle& title);
void from_json(const nlohmann::json& j, IPMContentTitle& title);
void to_json(nlohmann::json& j, const IPMContentAction& action);
void from_json(const nlohmann::json& j, IPMContentAction& action);
void to_json(nlohmann::json& j, const IPMContentEventTracking& tracking);
void from_json(const nlohmann::json& j, IPMContentEventTracking& tracking);
void to_json(nlohmann::json& j, const IPMContentCounter& counter);
void from_json(const nlohmann::json& j, IPMContentCounter& counter);
void to_json(nlohmann::json& j, const IPMContentMetadata& item);
IPMContentMetadata metadataFromJSON(const nlohmann::json& j);

}  // namespace ipmcontent

// Items have no default value, so JSON builds them through this serializer
// (`foundation::json::get<IPMContentMetadata>(j)`, `j.get<std::vector<IPMContentMetadata>>()`).
template <>
struct nlohmann::adl_serializer<ipmcontent::IPMContentMetadata> {
  static ipmcontent::IPMContentMetadata from_json(const nlohmann::json& j) { return ipmcontent::metadataFromJSON(j); }
  static void to_json(nlohmann::json& j, const ipmcontent::IPMContentMetadata& item) { ipmcontent::to_json(j, item); }
};
