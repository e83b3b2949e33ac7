#pragma once

// What the display side checks before an item is shown: the typed actions that an item's button
// function parses into, and the host's contracts through which product features accept navigation routes.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "IPMContent/APIs/Content/IPMLogger.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"

namespace ipmcontent {

// A parsed button action; one of the types below.
class IPMContentGeneralActionProtocol : public virtual foundation::Object {};

// Opens the store interstitial; the only parameter ever set is "p_int", a text.
struct IPMContentInterstitialAction final : IPMContentGeneralActionProtocol {
  foundation::AnyDictionary params;
};

// Opens a screen of the application at its internal navigation path.
struct IPMContentNavigateAction final : IPMContentGeneralActionProtocol {
  std::string route;
};

// A product feature's check of the routes that messages ask it to open.
class IPMContentFeaturesValidator : public virtual foundation::Object {
 public:
  // The internal navigation path of `url` (a route taken from a message) when the feature handles it.
  virtual std::optional<std::string> validate(const std::string& url) const = 0;
};

// The features' validators, asked in order.
class IPMContentValidatorsRegistrator : public virtual foundation::Object {
 public:
  virtual std::vector<std::shared_ptr<IPMContentFeaturesValidator>> validators() const = 0;
};

// Answers whether an item may be shown.
class IPMContentPreDisplayValidator : public virtual foundation::Object {
 public:
  virtual bool isValid(const IPMContentMetadataProtocol& content, IPMLogger& with) const = 0;
};

}  // namespace ipmcontent
