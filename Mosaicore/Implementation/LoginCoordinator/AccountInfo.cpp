#include <string_view>

#include "Mosaicore/Implementation/Formatters/PositionalFormat.h"
#include "Mosaicore/Implementation/LoginCoordinator/AccountProviding.h"
#include "Platform/Foundation/LocalizedStrings.h"
#include "ToolKit/StringExtensions.h"

namespace mosaicore {

namespace {

constexpr const char* kFullNameKey = "account_full_name";
// "%1$@ - firstName, %2$@ - lastName"
constexpr const char* kFullNameTemplate = "%1$@ %2$@";

}  // namespace

std::optional<std::string> AccountInfo::fullName() const {
  auto first = firstName();
  auto last = lastName();
  if (first && last) {
    std::vector<std::string> names{*first, *last};
    try {
      return formatPositional(foundation::FrameworkBundle::localizedString(kFullNameKey, kFullNameTemplate), names);
    } catch (const PositionalFormatError&) {
      return formatPositional(kFullNameTemplate, names);
    }
  }
  if (first) return first;
  return last;
}

std::string AccountInfo::accountName() const {
  if (auto name = fullName(); name && !toolkit::trimmed(*name).empty()) return *name;
  const std::string address = email();
  std::string_view rest(address);
  while (!rest.empty()) {
    auto at = rest.find('@');
    std::string_view piece = rest.substr(0, at);
    if (!piece.empty()) return std::string(piece);
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  return {};
}

}  // namespace mosaicore
