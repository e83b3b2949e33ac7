#pragma once

// The account platform's environments and the kinds of web service (endpoints) each offers.

#include <array>
#include <string_view>
#include <utility>

#include "Platform/Foundation/RawRepresentable.h"

namespace pike {

// An environment of the account platform.
enum class PIKEEnvironments {
  prod,
  int_,  // raw value "int"
};

// A kind of web service of the account platform.
enum class PIKEEndpoints {
  help,  // the support site
  tarn,
  wisk,
  sso,  // the sign-in service
  dulo,
  vq,
  qir,
  wend,      // the download service
  branding,  // the branding-content service
};

}  // namespace pike

template <>
struct foundation::EnumTraits<pike::PIKEEnvironments> {
  static constexpr std::array cases{
      std::pair{pike::PIKEEnvironments::prod, std::string_view("prod")},
      std::pair{pike::PIKEEnvironments::int_, std::string_view("int")},
  };
};

template <>
struct foundation::EnumTraits<pike::PIKEEndpoints> {
  static constexpr std::array cases{
      std::pair{pike::PIKEEndpoints::help, std::string_view("help")},
      std::pair{pike::PIKEEndpoints::tarn, std::string_view("tarn")},
      std::pair{pike::PIKEEndpoints::wisk, std::string_view("wisk")},
      std::pair{pike::PIKEEndpoints::sso, std::string_view("sso")},
      std::pair{pike::PIKEEndpoints::dulo, std::string_view("dulo")},
      std::pair{pike::PIKEEndpoints::vq, std::string_view("vq")},
      std::pair{pike::PIKEEndpoints::qir, std::string_view("qir")},
      std::pair{pike::PIKEEndpoints::wend, std::string_view("wend")},
      std::pair{pike::PIKEEndpoints::branding, std::string_view("branding")},
  };
};
