#include "IPMContent/Implementation/Content/IPMContentMetadataValidator.h"

#include <utility>

namespace ipmcontent {

IPMContentMetadataValidator::IPMContentMetadataValidator(std::shared_ptr<IPMContentDisplayersRegistrator> features)
    : features_(std::move(features)) {}

bool IPMContentMetadataValidator::isValid(const IPMContentMetadata& content) const {
  for (const auto& displayer : features_->displayers()) {
    if (std::optional<bool> answer = displayer->isValid(content)) return *answer;
  }
  return false;
}

}  // namespace ipmcontent
