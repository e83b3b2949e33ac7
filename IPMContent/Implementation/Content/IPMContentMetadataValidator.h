#pragma once

// The validator of the selection: the registered displayers vote on each item.

#include <memory>

#include "IPMContent/APIs/Content/IPMContentCounterCookiesManaging.h"
#include "IPMContent/APIs/Content/IPMContentMetadataDisplayer.h"

namespace ipmcontent {

// An item is valid when the first displayer with an opinion says so; without one it is not. Holds no
// state of its own; runs on the thread of the selection (the network callback queue after a fetch).
class IPMContentMetadataValidator final : public IPMContentMetadataValidating {
 public:
  explicit IPMContentMetadataValidator(std::shared_ptr<IPMContentDisplayersRegistrator> features);

  bool isValid(const IPMContentMetadata& content) const override;

 private:
  std::shared_ptr<IPMContentDisplayersRegistrator> features_;
};

}  // namespace ipmcontent
