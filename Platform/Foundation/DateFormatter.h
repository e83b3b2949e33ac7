#pragma once

// Text of dates in the user's locale and time zone: in one of the platform's styles (optionally naming
// nearby days relative to today) or after a pattern, backed by ICU's date formatting.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Values.h"

namespace foundation {

// Where a formatted text stands, which decides its capitalisation ("today" in a sentence, "Today" at its
// start).
enum class FormattingContext {
  unknown,
  dynamic,
  standalone,
  listItem,
  beginningOfSentence,
  middleOfSentence,
};

// A formatter of dates. Settings stay on the formatter until changed; the locale (unless one is set) and
// the time zone are the process's defaults at the moment a date is formatted or parsed. Used by one thread
// at a time.
class DateFormatter {
 public:
  enum class Style { none, short_, medium, long_, full };

  Style dateStyle() const { return dateStyle_; }
  // Setting a style drops a pattern set before, as the pattern is then made from the styles.
  void setDateStyle(Style style);
  Style timeStyle() const { return timeStyle_; }
  void setTimeStyle(Style style);

  // Whether nearby days are named relative to today ("yesterday", "today", "tomorrow") instead of by
  // their date; applies only when a date style is set.
  bool doesRelativeDateFormatting() const { return relative_; }
  void setDoesRelativeDateFormatting(bool relative) { relative_ = relative; }

  FormattingContext formattingContext() const { return context_; }
  void setFormattingContext(FormattingContext context) { context_ = context; }

  // The pattern in the locale data markup's date field symbols ("yyyy-MM-dd HH:mm"); empty while the
  // styles decide.
  const std::string& dateFormat() const { return pattern_; }
  void setDateFormat(std::string pattern) { pattern_ = std::move(pattern); }

  // The locale's identifier ("en_US_POSIX"); none for the process's default locale.
  const std::optional<std::string>& locale() const { return locale_; }
  void setLocale(std::optional<std::string> identifier) { locale_ = std::move(identifier); }

  // Whether parsing guesses at text that does not follow the pattern (out-of-range fields roll over);
  // off, only text that matches the pattern exactly is read.
  bool isLenient() const { return lenient_; }
  void setLenient(bool lenient) { lenient_ = lenient; }

  // `date` as text. Both styles `none` and no pattern give the empty text.
  std::string string(Date date) const;
  // The date that the whole of `text` denotes, or none (also when text is left over).
  std::optional<Date> date(std::string_view from) const;

 private:
  Style dateStyle_ = Style::none;
  Style timeStyle_ = Style::none;
  bool relative_ = false;
  FormattingContext context_ = FormattingContext::unknown;
  std::string pattern_;
  std::optional<std::string> locale_;
  bool lenient_ = true;
};

}  // namespace foundation
