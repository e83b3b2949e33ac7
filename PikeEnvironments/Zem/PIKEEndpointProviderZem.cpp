#include "PikeEnvironments/Zem/PIKEEndpointProviderZem.h"

#include <array>
#include <string>

#include "Platform/Foundation/FatalError.h"

namespace pike {

namespace {

// The hosts are settings of the build (PikeEnvironments/Zem/CMakeLists.txt).
constexpr const char* kHelpHost = PIKE_HOST_HELP;
constexpr const char* kTarnHost = PIKE_HOST_TARN;
constexpr const char* kWiskHost = PIKE_HOST_WISK;
constexpr const char* kSsoHost = PIKE_HOST_SSO;
constexpr const char* kDuloHost = PIKE_HOST_DULO;
constexpr const char* kVqHost = PIKE_HOST_VQ;
constexpr const char* kQirHost = PIKE_HOST_QIR;
constexpr const char* kWendProdHost = PIKE_HOST_WEND_PROD;
constexpr const char* kWendIntHost = PIKE_HOST_WEND_INT;
constexpr const char* kBrandingProdHost = PIKE_HOST_BRANDING_PROD;
constexpr const char* kBrandingIntHost = PIKE_HOST_BRANDING_INT;
constexpr const char* kBrandingIntStage = PIKE_BRANDING_INT_STAGE;

using Table = std::array<foundation::URL, foundation::allCases<PIKEEndpoints>().size()>;

foundation::URL https(const std::string& originAndPath) {
  auto url = foundation::URL::string("https://" + originAndPath);
  if (!url) foundation::fatalError("The endpoint table holds an invalid URL: https://" + originAndPath);
  return *url;
}

// In the order of `PIKEEndpoints`: every kind a bare origin, the branding service an origin with its
// stage path.
Table makeTable(bool prod) {
  return Table{
      https(kHelpHost),
      https(kTarnHost),
      https(kWiskHost),
      https(kSsoHost),
      https(kDuloHost),
      https(kVqHost),
      https(kQirHost),
      https(prod ? kWendProdHost : kWendIntHost),
      https(prod ? std::string(kBrandingProdHost) + "/PROD/mac"
                 : std::string(kBrandingIntHost) + "/" + kBrandingIntStage + "/mac"),
  };
}

const Table& table(PIKEEnvironments env) {
  static const Table prodTable = makeTable(true);
  static const Table intTable = makeTable(false);
  return env == PIKEEnvironments::prod ? prodTable : intTable;
}

}  // namespace

foundation::URL PIKEEndpointProviderZem::endpoint(PIKEEndpoints for_) const {
  return table(env).at(static_cast<std::size_t>(for_));
}

}  // namespace pike
