#pragma once

#include <memory>

#include "Mosaicore/Implementation/IPM/IPMIntegratorProtocol.h"

namespace mosaicore {

// The integrator a product feature derives its own from: it holds the feature's parameters provider and
// offers no handlers; a subclass overrides the handlers it has. Used by one thread at a time.
class IPMIntegratorBase : public IPMIntegratorProtocol {
 public:
  explicit IPMIntegratorBase(std::shared_ptr<IPMParametersProviding> parametersProvider)
      : parametersProvider_(std::move(parametersProvider)) {}

  std::shared_ptr<IPMParametersProviding> parametersProvider() const override { return parametersProvider_; }
  virtual void setParametersProvider(std::shared_ptr<IPMParametersProviding> parametersProvider) {
    parametersProvider_ = std::move(parametersProvider);
  }
  // None in the base class.
  std::shared_ptr<IPMNavigationHandling> navigationHandler() const override { return nullptr; }
  std::shared_ptr<IPMActionHandling> actionHandler() const override { return nullptr; }
  std::shared_ptr<IPMContentMetadataDisplayer> contentHandler() const override { return nullptr; }

 private:
  std::shared_ptr<IPMParametersProviding> parametersProvider_;
};

}  // namespace mosaicore
