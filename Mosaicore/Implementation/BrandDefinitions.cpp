#include "Mosaicore/Implementation/BrandDefinitions.h"

#include <memory>
#include <mutex>

#include "KouConfig/KouConfig.h"
#include "Mosaicore/Implementation/SignatureDefinitions.h"
#include "PikeEnvironments/Zem/PIKEEnvironmentProviderZem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/LocalizedStrings.h"
#include "Platform/Foundation/TextFile.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/KOAPI/KOAPIFactory.h"

// The brand values that are settings of the build (PikeEnvironments/Zem/CMakeLists.txt) are read here
// and nowhere else.
#ifndef MOSAICORE_BRAND_TENANT_ID
#error "MOSAICORE_BRAND_TENANT_ID is set by the build of the brand module"
#endif

namespace mosaicore {

namespace {

using foundation::URL;

URL requireURL(std::string_view text) {
  auto url = URL::string(text);
  if (!url) foundation::fatalError("The brand definitions hold an invalid URL: " + std::string(text));
  return *url;
}

// The lazily filled fields of the brand's one shared state.
struct PikeState {
  std::once_flag environmentOnce;
  pike::PIKEEnvironments environment = pike::PIKEEnvironments::prod;
  std::once_flag providerOnce;
  std::shared_ptr<pike::PIKEEndpointProviderProtocol> provider;
};
PikeState& pikeState() {
  static auto* state = new PikeState();
  return *state;
}

}  // namespace

std::string BrandDefinitions::ProductNameLocalized() {
  return foundation::FrameworkBundle::localizedString("product_paid", std::string(ProductNameNonLocalized));
}

const std::vector<std::string>& BrandDefinitions::CustomURLSchemes() {
  static const std::vector<std::string> schemes{std::string(VPNCustomURLScheme)};
  return schemes;
}

URL BrandDefinitions::OpenVPNURL() { return requireURL("zlvpn://open"); }

std::optional<URL> BrandDefinitions::CleanupOpenURL() { return URL::string("zem-brisko://open"); }

URL BrandDefinitions::subscritpionWithdrawalURL() { return requireURL(MOSAICORE_BRAND_SUBSCRIPTION_WITHDRAWAL_URL); }

const std::string& BrandDefinitions::tenantID() {
  static const std::string value = MOSAICORE_BRAND_TENANT_ID;
  return value;
}

const std::string& SignatureDefinitions::teamId() {
  static const std::string value = MOSAICORE_BRAND_TEAM_ID;
  return value;
}

pike::PIKEEnvironments BrandDefinitions::readPikeEnvironment() {
  std::string defaultsPath;
  try {
    defaultsPath = koapi::KOAPIFactory::locationFor(koapi::KOAPIFactory::kBackEndLocation) +
                   std::string(pikeDefaultsFileName);
  } catch (const foundation::Error&) {
    // No back-end folder: the defaults layer is empty and the environment falls back to prod.
  }
  std::optional<std::string> configPath;
  if (auto url = storageURL(foundation::SearchPathDomainMask::localDomainMask, std::string(pikeConfigurationPath),
                            false)) {
    configPath = url->path();
  }
  kouconfig::KouConfig config(configPath, std::nullopt, defaultsPath, kouconfig::KouConfigOptions::xoredDefaults);
  auto value = config.load(kouconfig::KouConfigSection("endpoints", std::nullopt, "endpoints"), "environment");
  if (value) {
    if (const auto* text = std::any_cast<std::string>(&*value); text && *text == "int") {
      return pike::PIKEEnvironments::int_;
    }
  }
  return pike::PIKEEnvironments::prod;
}

pike::PIKEEnvironments BrandDefinitions::pikeEnvironment() {
  PikeState& state = pikeState();
  std::call_once(state.environmentOnce, [&] { state.environment = readPikeEnvironment(); });
  return state.environment;
}

const std::shared_ptr<pike::PIKEEndpointProviderProtocol>& BrandDefinitions::endpointProvider() {
  PikeState& state = pikeState();
  std::call_once(state.providerOnce,
                 [&] { state.provider = pike::PIKEEnvironmentProviderZem().endpoints(pikeEnvironment()); });
  return state.provider;
}

URL BrandDefinitions::ssoURL() { return endpointProvider()->endpoint(pike::PIKEEndpoints::sso); }
URL BrandDefinitions::qirURL() { return endpointProvider()->endpoint(pike::PIKEEndpoints::qir); }
URL BrandDefinitions::wendURL() { return endpointProvider()->endpoint(pike::PIKEEndpoints::wend); }

std::vector<URL> BrandDefinitions::allPikeURLs() {
  using pike::PIKEEndpoints;
  std::vector<URL> urls;
  for (PIKEEndpoints kind : {PIKEEndpoints::tarn, PIKEEndpoints::wisk, PIKEEndpoints::sso, PIKEEndpoints::dulo,
                             PIKEEndpoints::vq, PIKEEndpoints::qir, PIKEEndpoints::wend}) {
    urls.push_back(endpointProvider()->endpoint(kind));
  }
  return urls;
}

std::string BrandDefinitions::endpointID() {
  auto folders = foundation::FileManager::defaultManager()->urls(
      foundation::SearchPathDirectory::applicationSupportDirectory, foundation::SearchPathDomainMask::localDomainMask);
  if (folders.empty()) return foundation::UUID().uuidString();
  try {
    return foundation::trimmingWhitespacesAndNewlines(
        foundation::readTextFile(folders.front().appendingPathComponent(endpointIDFileName).path()));
  } catch (const foundation::Error&) {
    return foundation::UUID().uuidString();
  }
}

std::optional<URL> BrandDefinitions::storageURL(foundation::SearchPathDomainMask in,
                                                const std::optional<std::string>& appending, bool create) {
  auto folders = foundation::FileManager::defaultManager()->urls(
      foundation::SearchPathDirectory::applicationSupportDirectory, in);
  if (folders.empty()) return std::nullopt;
  URL url = folders.front().appendingPathComponent(ProductNameNonLocalized);
  if (appending) url = url.appendingPathComponent(*appending);
  if (!create) return url;
  try {
    foundation::FileManager::defaultManager()->createDirectory(url, true, std::nullopt);
  } catch (const foundation::Error&) {
    return std::nullopt;
  }
  return url;
}

}  // namespace mosaicore
