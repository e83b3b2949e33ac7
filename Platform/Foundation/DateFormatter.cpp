#include "Platform/Foundation/DateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/udisplaycontext.h>
#include <unicode/unistr.h>

#include <memory>

namespace foundation {

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
  switch (style) {
    case DateFormatter::Style::none: return icu::DateFormat::kNone;
    case DateFormatter::Style::short_: return icu::DateFormat::kShort;
    case DateFormatter::Style::medium: return icu::DateFormat::kMedium;
    case DateFormatter::Style::long_: return icu::DateFormat::kLong;
    case DateFormatter::Style::full: return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kNone;
}

UDisplayContext icuCapitalization(FormattingContext context) {
  switch (context) {
    case FormattingContext::standalone: return UDISPCTX_CAPITALIZATION_FOR_STANDALONE;
    case FormattingContext::listItem: return UDISPCTX_CAPITALIZATION_FOR_UI_LIST_OR_MENU;
    case FormattingContext::beginningOfSentence: return UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE;
    case FormattingContext::middleOfSentence: return UDISPCTX_CAPITALIZATION_FOR_MIDDLE_OF_SENTENCE;
    case FormattingContext::unknown:
    case FormattingContext::dynamic: return UDISPCTX_CAPITALIZATION_NONE;
  }
  return UDISPCTX_CAPITALIZATION_NONE;
}

}  // namespace

void DateFormatter::setDateStyle(Style style) {
  dateStyle_ = style;
  pattern_.clear();
}

void DateFormatter::setTimeStyle(Style style) {
  timeStyle_ = style;
  pattern_.clear();
}

std::string DateFormatter::string(Date date) const {
  const icu::Locale& locale = icu::Locale::getDefault();
  std::unique_ptr<icu::DateFormat> format;
  UErrorCode status = U_ZERO_ERROR;
  if (!pattern_.empty()) {
    format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern_), locale, status);
  } else {
    if (dateStyle_ == Style::none && timeStyle_ == Style::none) return {};
    auto dateStyle = icuStyle(dateStyle_);
    if (relative_ && dateStyle_ != Style::none) {
      dateStyle = static_cast<icu::DateFormat::EStyle>(dateStyle | icu::DateFormat::kRelative);
    }
    format.reset(icu::DateFormat::createDateTimeInstance(dateStyle, icuStyle(timeStyle_), locale));
  }
  if (U_FAILURE(status) || !format) return {};
  format->setContext(icuCapitalization(context_), status);
  status = U_ZERO_ERROR;
  icu::UnicodeString text;
  format->format(date.timeIntervalSince1970 * 1000.0, text);
  std::string result;
  text.toUTF8String(result);
  return result;
}

}  // namespace foundation
