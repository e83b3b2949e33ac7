#pragma once

#include <string_view>

namespace mosaicore::detail {

// True when `text` contains `search` in the default locale's collation at primary strength: case and
// diacritics are ignored ("Résumé" contains "resume"). An empty `search` is contained in every text. Any
// thread (each thread keeps its own collator).
bool localizedStandardContains(std::string_view text, std::string_view search);

}  // namespace mosaicore::detail
