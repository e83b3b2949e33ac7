#include "Mosaicore/Implementation/IPM/IPMIntegratorProtocol.h"

#include "Mosaicore/Implementation/KOErrorCodes.h"

namespace mosaicore {

bool IPMParametersProviding::providesData(const std::string& /*for_*/) const { return false; }

std::shared_ptr<IPMParametersProviding::DataPromise> IPMParametersProviding::data(const std::string& /*for_*/) const {
  return DataPromise::error(foundation::AnyError(nserror(KOErrorCodes::notImplemented)));
}

}  // namespace mosaicore
