#pragma once

// The codes of the user's locale.
//
// The user's locale is the process environment's locale for messages, read at each call: the first set
// and non-empty of LC_ALL, LC_MESSAGES and LANG, without its codeset and modifier ("de_AT.UTF-8@euro" is
// "de_AT"). The POSIX locales "C" and "POSIX" have neither language nor region.

#include <optional>
#include <string>
#include <string_view>

namespace mosaicore {

// The identifier of the user's locale ("de_AT"), empty when the environment names none. Any thread.
std::string currentLocaleIdentifier();

// The region code of the user's locale ("AT"); empty when it has none. Any thread.
std::string userLocale();
// The language code of the user's locale ("de"); none when it has none. Any thread.
std::optional<std::string> langLocale();

// The region code of the locale `localeIdentifier` (a POSIX or ICU locale name); empty when it has none.
std::string userLocale(std::string_view localeIdentifier);
// The language code of the locale `localeIdentifier`; none when it has none.
std::optional<std::string> langLocale(std::string_view localeIdentifier);

}  // namespace mosaicore
