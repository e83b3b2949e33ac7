#pragma once

// Small vocabularies that travel with the application status: product versions, account token kinds,
// the system focus mode, recognised cookie kinds and the places the application icon is drawn.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Foundation/RawRepresentable.h"

namespace mosaicore {

// A product version. Plain value; any thread.
struct ProductVersionSpec {
  std::uint32_t majorNumber = 0;
  std::uint32_t minorNumber = 0;
  std::uint32_t patchNumber = 0;
  std::string buildHash;

  // "<major>.<minor>.<patch>"; the build hash is not part of it.
  std::string short_() const;

  // "<build hash>-<major>.<minor>.<patch>", or the same without "." and patch (patch 0); the text is split
  // at every "-" and "." (empty pieces count), so a hash holding either does not read back. None for any
  // other number of pieces or a number that is not a decimal unsigned 32-bit integer (with an optional "+").
  static std::optional<ProductVersionSpec> parse(std::string_view versionString);
  // "<build hash>-<major>.<minor>.<patch>".
  std::string assemble() const;

  friend bool operator==(const ProductVersionSpec&, const ProductVersionSpec&) = default;
};

// The token kinds of the account platform; raw values "rs_access_token" and "vpn_bind_token".
enum class PikeTokens { rsAccessToken, vpnBindToken };

// The state of the system's focus mode as the application sees it.
enum class macOsFocusStates { notAuthorized, notDetermined, enabled, disabled };

// The kinds of cookie the product recognises.
enum class RecognizedCookieTypes { ppi, amazon, vpn, performance };

// The places where the application icon is drawn.
enum class ApplicationIconPlacements {
  postinstall,
  setupWizard,
  about,
  lockScreen,
  mainTitleBar,
  titleBar,
  notification,
  detectionDialog,
};

}  // namespace mosaicore

template <>
struct foundation::EnumTraits<mosaicore::PikeTokens> {
  static constexpr std::array cases{
      std::pair{mosaicore::PikeTokens::rsAccessToken, std::string_view("rs_access_token")},
      std::pair{mosaicore::PikeTokens::vpnBindToken, std::string_view("vpn_bind_token")},
  };
};
