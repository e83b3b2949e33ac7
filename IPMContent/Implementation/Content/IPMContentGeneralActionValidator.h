#pragma once

// The grammar of an item's button function, "<type>::<rest>", exactly once:
//
//   ko_command::show_app_store_window:135[:<value>[:...]]   no params; the store interstitial, with
//                                                           {"p_int": value} when there is one value only
//   napi::app.windowManager.ShowMainWindow                  one param, a JSON object of texts holding
//                                                           "route"; a navigation to the path that the
//                                                           first feature validator accepting the route gives
//
// Matching is exact and case-sensitive. Every rejection is one warning through the given logger.

#include <memory>
#include <string>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "IPMContent/APIs/Content/IPMContentValidators.h"
#include "IPMContent/APIs/Content/IPMLogger.h"

namespace ipmcontent {

// Parses and checks button actions. Stateless: any thread.
class IPMContentGeneralActionValidator {
 public:
  IPMContentGeneralActionValidator() = delete;

  // The typed action of the item's button, or null when its function or parameters are not valid.
  static std::shared_ptr<IPMContentGeneralActionProtocol> parse(const IPMContentMetadataProtocol& content,
                                                                const IPMContentValidatorsRegistrator& features,
                                                                IPMLogger& logger);
  // Whether `parse` gives an action.
  static bool isValid(const IPMContentMetadataProtocol& content, const IPMContentValidatorsRegistrator& features,
                      IPMLogger& logger);

 private:
  static std::shared_ptr<IPMContentGeneralActionProtocol> parseKoCommand(const std::string& rest,
                                                                         const std::vector<std::string>& params,
                                                                         IPMLogger& logger);
  static std::shared_ptr<IPMContentGeneralActionProtocol> parseNapi(const std::string& function,
                                                                    const std::vector<std::string>& params,
                                                                    const IPMContentValidatorsRegistrator& features,
                                                                    IPMLogger& logger);
};

// The display side's check that an item's action is one the application can perform. Any thread.
class IPMContentPreDisplayActionValidator : public IPMContentPreDisplayValidator {
 public:
  explicit IPMContentPreDisplayActionValidator(std::shared_ptr<IPMContentValidatorsRegistrator> features);

  bool isValid(const IPMContentMetadataProtocol& content, IPMLogger& with) const override;

  const std::shared_ptr<IPMContentValidatorsRegistrator>& features() const { return features_; }

 private:
  std::shared_ptr<IPMContentValidatorsRegistrator> features_;
};

}  // namespace ipmcontent
