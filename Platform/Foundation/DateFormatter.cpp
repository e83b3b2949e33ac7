#include "Platform/Foundation/DateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>
#include <unicode/udisplaycontext.h>
#include <unicode/unistr.h>

#include <memory>

namespace foundation {

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
  switch (style) {
    case DateFormatter::Style::none:
      return icu::DateFormat::kNone;
    case DateFormatter::Style::short_:
      return icu::DateFormat::kShort;
    case DateFormatter::Style::medium:
      return icu::DateFormat::kMedium;
    case DateFormatter::Style::long_:
      return icu::DateFormat::kLong;
    case DateFormatter::Style::full:
      return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kNone;
}

UDisplayContext icuCapitalization(FormattingContext context) {
  switch (context) {
    case FormattingContext::standalone:
      return UDISPCTX_CAPITALIZATION_FOR_STANDALONE;
    case FormattingContext::listItem:
      return UDISPCTX_CAPITALIZATION_FOR_UI_LIST_OR_MENU;
    case FormattingContext::beginningOfSentence:
      return UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE;
    case FormattingContext::middleOfSentence:
      return UDISPCTX_CAPITALIZATION_FOR_MIDDLE_OF_SENTENCE;
    case FormattingContext::unknown:
    case FormattingContext::dynamic:
      return UDISPCTX_CAPITALIZATION_NONE;
  }
  return UDISPCTX_CAPITALIZATION_NONE;
}

// Longer runs of decimal digits (of any script) are no date: ICU divides by zero when it reads a fraction of
// a second of 35 characters or more, and no field of a date comes near this many. A number's exponent
// ("e", "E", then a sign) is read as part of the number, so it continues the run of the digits before it.
constexpr int32_t kLongestDigitRun = 32;

bool hasOverlongDigitRun(const icu::UnicodeString& text) {
  int32_t run = 0;
  bool afterExponent = false;  // the character before was an exponent's "e" or "E" inside a run
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    const bool exponent = run > 0 && !afterExponent && (c == u'e' || c == u'E');
    const bool sign = afterExponent && (c == u'+' || c == u'-');
    run = u_isdigit(c) || exponent || sign ? run + 1 : 0;
    afterExponent = exponent;
    if (run > kLongestDigitRun) return true;
  }
  return false;
}

// The ICU format of the formatter's settings, or null when they make none.
std::unique_ptr<icu::DateFormat> makeFormat(const DateFormatter& formatter) {
  using Style = DateFormatter::Style;
  const auto& identifier = formatter.locale();
  icu::Locale locale = identifier ? icu::Locale::createCanonical(identifier->c_str()) : icu::Locale::getDefault();
  std::unique_ptr<icu::DateFormat> format;
  UErrorCode status = U_ZERO_ERROR;
  if (!formatter.dateFormat().empty()) {
    format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(formatter.dateFormat()), locale,
                                                     status);
  } else {
    if (formatter.dateStyle() == Style::none && formatter.timeStyle() == Style::none) return nullptr;
    auto dateStyle = icuStyle(formatter.dateStyle());
    if (formatter.doesRelativeDateFormatting() && formatter.dateStyle() != Style::none) {
      dateStyle = static_cast<icu::DateFormat::EStyle>(dateStyle | icu::DateFormat::kRelative);
    }
    format.reset(icu::DateFormat::createDateTimeInstance(dateStyle, icuStyle(formatter.timeStyle()), locale));
  }
  if (U_FAILURE(status) || !format) return nullptr;
  format->setContext(icuCapitalization(formatter.formattingContext()), status);
  format->setLenient(formatter.isLenient() ? 1 : 0);
  return format;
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
  auto format = makeFormat(*this);
  if (!format) return {};
  icu::UnicodeString text;
  format->format(date.timeIntervalSince1970 * 1000.0, text);
  std::string result;
  text.toUTF8String(result);
  return result;
}

std::optional<Date> DateFormatter::date(std::string_view from) const {
  auto format = makeFormat(*this);
  if (!format) return std::nullopt;
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(from.data(), static_cast<int32_t>(from.size())));
  if (hasOverlongDigitRun(text)) return std::nullopt;
  icu::ParsePosition position(0);
  UDate milliseconds = format->parse(text, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) return std::nullopt;
  return Date{milliseconds / 1000.0};
}

}  // namespace foundation
