#pragma once

// How a product feature takes part in in-product messaging: one integrator that hands out the feature's
// parameters provider and its navigation, action and content handlers. The feature contract only passes
// the integrator on; messaging declares and calls the handlers' members.

#include <memory>
#include <string>

#include "IPMContent/APIs/Content/IPMActionHandling.h"
#include "IPMContent/APIs/Content/IPMContentMetadataDisplayer.h"
#include "Mosaicore/Implementation/IPM/DORIPMElements.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Promise.h"

namespace koapi {
class KOAPIEventLogActivityDataProtocol;
}  // namespace koapi

namespace mosaicore {

// Fills the parameters of message elements and answers data sets by key. `data` and `providesData` have
// defaults for providers that offer no data sets. Threads as the implementation says.
class IPMParametersProviding : public virtual foundation::Object {
 public:
  using DataPromise = toolkit::Promise<foundation::AnyDictionary, foundation::AnyError>;
  using ParametersPromise = toolkit::Promise<foundation::AnyDictionary, foundation::AnyError>;

  // The parameters of one message element, keyed by parameter name.
  virtual std::shared_ptr<ParametersPromise> ipmParameters(DORIPMElements element) const = 0;
  // The same, computed at once from a result of the activity statistics (`from` is never null).
  virtual foundation::AnyDictionary ipmParameters(
      DORIPMElements element, const std::shared_ptr<koapi::KOAPIEventLogActivityDataProtocol>& from) const = 0;

  // Whether `data(for)` answers the key. Default: false.
  virtual bool providesData(const std::string& for_) const;
  // The data set under the key. Default: a promise already failed with `KOErrorCodes::notImplemented`
  // (domain "com.ko.antivirus", code 4, no user info).
  virtual std::shared_ptr<DataPromise> data(const std::string& for_) const;
};

// Maps a message's navigation path to what the application opens. Threads as the implementation says;
// `navigate` is called on the main thread.
class IPMNavigationHandling : public virtual foundation::Object {
 public:
  // Opens what the path stands for; answers whether the path was handled.
  virtual bool navigate(const std::string& path) = 0;
  // Whether `navigate` would handle the path, without acting.
  virtual bool validate(const std::string& path) const = 0;
};

// Carries out a message's actions: the content module's type. Main thread.
using IPMActionHandling = ipmcontent::IPMActionHandling;

// Shows message content for a feature: the content module's displayer contract.
using IPMContentMetadataDisplayer = ipmcontent::IPMContentMetadataDisplayer;

// A feature's messaging integration; each member may be absent. Threads as the implementation says.
class IPMIntegratorProtocol : public virtual foundation::Object {
 public:
  virtual std::shared_ptr<IPMParametersProviding> parametersProvider() const = 0;
  virtual std::shared_ptr<IPMNavigationHandling> navigationHandler() const = 0;
  virtual std::shared_ptr<IPMActionHandling> actionHandler() const = 0;
  virtual std::shared_ptr<IPMContentMetadataDisplayer> contentHandler() const = 0;
};

}  // namespace mosaicore
