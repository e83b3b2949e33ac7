#pragma once

// Everything that makes a build of the framework belong to one product: bundle identifiers, names, file
// locations, URL schemes, help-centre identifiers, build flags, and the account platform's environment
// with its endpoint URLs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PikeEnvironments/PIKEEndpointProviderProtocol.h"
#include "PikeEnvironments/PIKEEnvironments.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/URL.h"

namespace mosaicore {

// The brand's constants, and the few facts about the installation that are worked out at run time.
// Static members only; every member may be read from any thread (the environment and its endpoint
// provider are worked out once per process, on first read).
class BrandDefinitions {
 public:
  BrandDefinitions() = delete;

  // --- Bundle identifiers and names ----------------------------------------------------------------
  static constexpr std::string_view bundleIdentifier = "com.zem.osx.lumetrail";
  static constexpr std::string_view KeychainID = bundleIdentifier;
  static constexpr std::string_view bundlePrefix = "com.zem.osx.lumetrail.";
  static constexpr std::string_view cmdToolName = "com.zem.osx.lumetrail.cmd";
  static constexpr std::string_view finderExtensionId = "com.zem.osx.lumetrail.finderextension";
  static constexpr std::string_view NESextBundleId = "com.zem.osx.lumetrail.networkextension";
  static constexpr std::string_view ESSextBundleId = "";  // this product has none
  static constexpr std::string_view koapiXpcName = "com.zem.osx.lumetrail.api.xpc";
  static constexpr std::string_view CleanupBundleId = "com.zem.brisko";
  static constexpr std::string_view CleanupScanToolPath = "";
  static constexpr std::string_view finderExtensionPath = "";
  static constexpr std::string_view ProductNameNonLocalized = "Zem Lumetrail";
  static constexpr std::string_view LogDirName = ProductNameNonLocalized;
  static constexpr std::string_view StorageName = ProductNameNonLocalized;
  static constexpr std::string_view CacheFolderName = ProductNameNonLocalized;
  static constexpr std::string_view SystemDialogsProductName = ProductNameNonLocalized;
  static constexpr std::string_view baseVariant = "VPNZEM";
  // The text of "product_paid" in the framework's own string table, else the product name.
  static std::string ProductNameLocalized();

  // --- Paths ---------------------------------------------------------------------------------------
  static constexpr std::string_view logConfigFileName = "com.zem.osx.lumetrail.ui.log";
  // Appended to an Application Support folder.
  static constexpr std::string_view logConfigOverwritePath = "/Zem Lumetrail/config/com.zem.osx.lumetrail.ui.log.conf";
  // Appended to an Application Support folder.
  static constexpr std::string_view droverIPMParamsPath = "/Zem Lumetrail/state/drover/ipm.data";
  static constexpr std::string_view uninstallerPath =
      "/Applications/Zem Lumetrail.app/Contents/Backend/utils/com.zem.osx.lumetrail.uninstaller.app";
  static constexpr std::string_view focusHelper =
      "/Applications/Zem Lumetrail.app/Contents/Backend/utils/com.zem.focus.app/Contents/MacOS/com.zem.focus";

  // --- URL schemes and URLs ------------------------------------------------------------------------
  static const std::vector<std::string>& CustomURLSchemes();
  static constexpr std::string_view VPNCustomURLScheme = "zlvpn://";
  static constexpr std::string_view VPNCustomIPMURLScheme = "zlvpnipm://";
  static foundation::URL OpenVPNURL();  // "zlvpn://open"
  static constexpr std::string_view OpenIDRedirectUri = "zlvpn://openid";
  // The public client identifier at the account platform's sign-in service.
  static constexpr std::string_view OpenIDClient = "zem-vpn-mac";
  static std::optional<foundation::URL> CleanupOpenURL();  // "zem-brisko://open"
  // A setting of the build.
  static foundation::URL subscritpionWithdrawalURL();

  // --- Help centre and in-product messaging ----------------------------------------------------------
  static constexpr std::string_view FAQScr = "1";
  static constexpr std::string_view SetupWizardScr = "227";
  static constexpr std::string_view SetupWizardPrivacyHelpTag = "unison-privacy-allow";
  static constexpr std::string_view SetupWizardProxyHelpTag = "unison-proxy-allow";
  static constexpr std::string_view SetupWizardFDAHelpTag = "unison-fda";
  static constexpr std::string_view SetupWizardCertsHelpTag = "certificates";
  static constexpr std::string_view SetupWizardFocusBlockedHelpTag = "focus";
  static constexpr std::string_view SetupWizardLoginItemsHelpTag = "login-items";
  static constexpr std::string_view SetupWizardNetworkExtensionHelpTag = "network-extension";
  static constexpr std::string_view IPMOfflinePage = "ipm_offline";
  static constexpr int ipmCode = 248;

  // --- Build flags ---------------------------------------------------------------------------------
  static constexpr bool isFreemium = false;
  static constexpr bool hasSmartScan = false;
  static constexpr bool SetupWizardUINeedsFDA = false;
  static constexpr bool detectionAlertsUpsell = false;
  static constexpr bool privacySettingsNoOffers = false;
  static constexpr bool runsOnboardingInMainWindow = false;
  static constexpr bool usePIKE = false;
  static constexpr bool openUIAfterInstall = true;
  static constexpr bool relaunchUIWhenProductMigratedToPIKE = true;

  // --- Account platform ----------------------------------------------------------------------------
  // The maker's tenant identifier at the account platform, a UUID in its 36-character form (a setting of
  // the build).
  static const std::string& tenantID();
  // The installation's environment, read once per process from the account platform's configuration
  // (see `readPikeEnvironment`); later changes of the files are not seen.
  static pike::PIKEEnvironments pikeEnvironment();
  // The installation's endpoint identifier, read from the file the maker's other software writes (see
  // `endpointIDFileName`) every time; a new random UUID when there is none.
  static std::string endpointID();
  static foundation::URL ssoURL();
  static foundation::URL qirURL();
  static foundation::URL wendURL();
  // The URLs of every kind but help and branding, in the order tarn, wisk, sso, dulo, vq, qir, wend.
  static std::vector<foundation::URL> allPikeURLs();

  // The product's folder in the first Application Support folder of `domain` ("<folder>/Zem Lumetrail"),
  // with `appending` (one or more path components) after it. None when the domain has no such folder.
  // With `create`, the whole URL, including an appended file name, is created as a directory; none when
  // that fails.
  static std::optional<foundation::URL> storageURL(foundation::SearchPathDomainMask in,
                                                   const std::optional<std::string>& appending, bool create);

  // --- Account-platform configuration files (for the environment) ----------------------------------------
  // The defaults file, in the back end's folder.
  static constexpr std::string_view pikeDefaultsFileName = "/com.zem.osx.lumetrail.pike.dfl";
  // The local configuration, below the product's local storage folder.
  static constexpr std::string_view pikeConfigurationPath = "config/com.zem.osx.lumetrail.pike.conf";
  // The installation's identifier file, below the local Application Support folder.
  static constexpr std::string_view endpointIDFileName = "com.brantfield.data/endpoint_uuid";

  // Reads the environment from the account platform's files now, without caching: the local configuration
  // (if any) over the scrambled defaults in the back end's folder, key "environment" of section
  // "endpoints". "int" selects `int_`; anything else, or nothing, selects `prod`.
  static pike::PIKEEnvironments readPikeEnvironment();

 private:
  static const std::shared_ptr<pike::PIKEEndpointProviderProtocol>& endpointProvider();
};

}  // namespace mosaicore
