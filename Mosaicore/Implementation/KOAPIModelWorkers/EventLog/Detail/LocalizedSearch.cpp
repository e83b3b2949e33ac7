#include "Mosaicore/Implementation/KOAPIModelWorkers/EventLog/Detail/LocalizedSearch.h"

#include <memory>
#include <string>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

namespace mosaicore::detail {

namespace {

// This thread's primary-strength collator of the default locale, made again when that locale changes.
icu::RuleBasedCollator* primaryCollator() {
  struct Cache {
    std::string locale;
    std::unique_ptr<icu::Collator> collator;
  };
  thread_local Cache cache;
  const icu::Locale& locale = icu::Locale::getDefault();
  if (!cache.collator || cache.locale != locale.getName()) {
    UErrorCode status = U_ZERO_ERROR;
    // The POSIX locale (a process started without a language) collates by code point, where case is a
    // primary difference: search there with the root collation, as in every other locale.
    const bool posix = std::string_view(locale.getVariant()) == "POSIX";
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(posix ? icu::Locale::getRoot() : locale, status));
    if (U_FAILURE(status) || !collator) return nullptr;
    collator->setStrength(icu::Collator::PRIMARY);
    cache = Cache{locale.getName(), std::move(collator)};
  }
  return dynamic_cast<icu::RuleBasedCollator*>(cache.collator.get());
}

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

}  // namespace

bool localizedStandardContains(std::string_view text, std::string_view search) {
  if (search.empty()) return true;
  if (text.empty()) return false;
  icu::RuleBasedCollator* collator = primaryCollator();
  icu::UnicodeString pattern = unicode(search);
  icu::UnicodeString haystack = unicode(text);
  if (collator == nullptr) return haystack.indexOf(pattern) >= 0;
  UErrorCode status = U_ZERO_ERROR;
  icu::StringSearch searcher(pattern, haystack, collator, nullptr, status);
  if (U_FAILURE(status)) return haystack.indexOf(pattern) >= 0;
  std::int32_t found = searcher.first(status);
  return U_SUCCESS(status) && found != USEARCH_DONE;
}

}  // namespace mosaicore::detail
