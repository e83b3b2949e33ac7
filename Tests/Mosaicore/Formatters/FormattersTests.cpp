/*
 * Checks, largely through tables of input and expected text, how raw values turn into identifiers
 * and display text: accessibility ids, day options, version strings, byte counts, date classes and
 * filled templates. The default locale and time zone are process-wide state, so a test whose
 * result depends on them holds a PinnedLocale while it formats and calls the formatters only after
 * creating it. The remaining tests compare plain values and run without one. Table loops stream
 * the row's input into the failure message, which is how a failing row is found.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusVocabulary.h"
#include "Mosaicore/Implementation/Formatters/AccessibilityIdentifiers.h"
#include "Mosaicore/Implementation/Formatters/BytesFormatter.h"
#include "Mosaicore/Implementation/Formatters/DateClassification.h"
#include "Mosaicore/Implementation/Formatters/OptionLists.h"
#include "Mosaicore/Implementation/Formatters/PositionalFormat.h"
#include "Platform/Foundation/Calendar.h"

namespace {

using namespace mosaicore;
using Units = ByteCountFormatter::Units;

// Pins the process's locale and time zone for one test, and puts the previous ones back.
class PinnedLocale {
 public:
  // The previous identifiers are read in the member initialisers, before the body overwrites the
  // defaults; read any later, they would be the pinned ones. The zone falls back to UTC so that a
  // test naming just a locale does not depend on the machine's zone either.
  explicit PinnedLocale(const char* locale, const char* zone = "UTC")
      : locale_(foundation::defaultLocaleIdentifier()), zone_(foundation::defaultTimeZoneIdentifier()) {
    foundation::setDefaultLocale(locale);
    foundation::setDefaultTimeZone(zone);
  }
  // Runs on every way out of the scope, including the early return of a failed ASSERT. Nested pins
  // unwind in reverse order, so an inner one gives back the outer one's locale, not the original.
  ~PinnedLocale() {
    foundation::setDefaultLocale(locale_);
    foundation::setDefaultTimeZone(zone_);
  }

 private:
  std::string locale_;
  std::string zone_;
};

// An identifier is the role's raw value, a point and the action's raw value: "btn" and "continue"
// give "btn.continue". Raw values may differ from the enumerator names, so renaming an enumerator
// is harmless while changing a raw value is not.
TEST(AccessibilityIdentifiersTest, RoleAndActionJoinedByAPoint) {
  using namespace mosaicore::accessibility;
  EXPECT_EQ(action(ActionType::keepOn, Role::button).rawValue, "btn.continue");
  EXPECT_EQ(action(ActionType::shadeveil, Role::tile).rawValue, "tile.shadeveil");
  EXPECT_EQ(action(ActionType::ok, Role::button), korvelui::AccessibilityIdentifier("btn.ok"));
  // An action can also be built from free text, so the set of actions is open.
  EXPECT_EQ(action("custom", Role::radioButton).rawValue, "radioBtn.custom");
  EXPECT_EQ(foundation::fromRawValue<Role>("btn"), Role::button);
  // Roles are found by raw value, not by enumerator name, so "button" matches nothing.
  EXPECT_EQ(foundation::fromRawValue<Role>("button"), std::nullopt);
  EXPECT_EQ(ActionType::redurare.rawValue, "redurare");
  EXPECT_EQ(ActionType("ok"), ActionType::ok);
}

TEST(OptionListsTest, WeekdaysAndDaysOfTheMonthInTwoLocales) {
  // Must be an ASSERT: front() and back() below are undefined on an empty list.
  ASSERT_EQ(WeekdayOption::all().size(), 7U);
  EXPECT_EQ(WeekdayOption::all().front().weekday(), korvelui::Weekdays::monday);
  EXPECT_EQ(WeekdayOption::all().back().weekday(), korvelui::Weekdays::sunday);
  // Sunday has the value 1 although it is listed last; the value and the position in the list are
  // independent.
  EXPECT_EQ(WeekdayOption(korvelui::Weekdays::sunday).value(), foundation::AnyHashable(1));
  EXPECT_EQ(WeekdayOption(korvelui::Weekdays::saturday).accessibilityId().rawValue, "btn.dayOfWeek");

  auto days = DayInMonthOptions::all();
  ASSERT_EQ(days.size(), 31U);
  EXPECT_EQ(days.front().value(), 1);
  EXPECT_EQ(days.back().value(), 31);
  // Index 4 is day 5, yet the identifier carries no day number.
  EXPECT_EQ(days[4].accessibilityId().rawValue, "select.dayInMonth");

  struct Case {
    const char* locale;
    const char* sunday;
    const char* monday;
    std::vector<std::pair<int, const char*>> ordinals;
  };
  // The English rows cover the irregular endings: 11 takes "th" although it ends in 1, while 22
  // and 31 follow their last digit. In German the ordinal becomes "1." but the word "Every" stays,
  // so just the number follows the locale here.
  for (const Case& c : {Case{"en_US",
                             "Sunday",
                             "Monday",
                             {{1, "Every 1st"},
                              {2, "Every 2nd"},
                              {3, "Every 3rd"},
                              {11, "Every 11th"},
                              {22, "Every 22nd"},
                              {31, "Every 31st"}}},
                        Case{"de_DE", "Sonntag", "Montag", {{1, "Every 1."}, {22, "Every 22."}}}}) {
    // Created inside the loop body, so one locale is undone before the next is set. The names are
    // asked for after this point.
    PinnedLocale pinned(c.locale);
    EXPECT_EQ(WeekdayOption(korvelui::Weekdays::sunday).name(), c.sunday) << c.locale;
    EXPECT_EQ(WeekdayOption::all().front().name(), c.monday) << c.locale;
    for (const auto& [day, name] : c.ordinals) EXPECT_EQ(DayInMonthOptions(day).name(), name) << c.locale;
  }
}

// A version is a name followed by two or three numbers. Parsing gives nullopt for text that does
// not fit, and assembling always writes three numbers in the row checked below.
TEST(ProductVersionSpecTest, ParseAndAssemble) {
  struct Case {
    const char* text;
    std::optional<ProductVersionSpec> version;
  };
  // Without a hyphen the first piece becomes the name: "1.2.3" reads as name "1", numbers 2 and 3,
  // and 0 for the absent third. A leading hyphen gives an empty name. A plus sign before digits is
  // accepted, but a lone plus, a blank, a letter or an empty piece is not. Numbers must fit 32
  // unsigned bits: 4294967295 passes and 4294967296 is refused.
  const std::vector<Case> cases{
      {"abc-1.2.3", ProductVersionSpec{1, 2, 3, "abc"}},
      {"abc-1.2", ProductVersionSpec{1, 2, 0, "abc"}},
      {"1.2.3", ProductVersionSpec{2, 3, 0, "1"}},
      {"-1.2.3", ProductVersionSpec{1, 2, 3, ""}},
      {"h-+1.2.3", ProductVersionSpec{1, 2, 3, "h"}},
      {"h-4294967295.0.0", ProductVersionSpec{4294967295U, 0, 0, "h"}},
      {"abc-1.2.3.4", std::nullopt},
      {"abc-1.x.3", std::nullopt},
      {"abc-1..3", std::nullopt},
      {"abc-1.+.3", std::nullopt},
      {"h-4294967296.0.0", std::nullopt},
      {"h- 1.2.3", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ProductVersionSpec::parse(c.text), c.version) << c.text;
  // The zero in the middle must be written out; dropping it would shift the 7 into second place
  // and break the round trip below.
  ProductVersionSpec version{10, 0, 7, "abc"};
  EXPECT_EQ(version.assemble(), "abc-10.0.7");
  EXPECT_EQ(ProductVersionSpec::parse(version.assemble()), version);
}

TEST(BytesFormatterTest, CountsAcrossUnitBoundaries) {
  // The grouping comma and the decimal point in the expected texts belong to this locale.
  PinnedLocale pinned("en_US");
  struct Case {
    std::int64_t count;
    Units units;
    const char* text;
  };
  // Units step by 1,000. KB shows no decimals, MB one, GB and EB two, and trailing zeros are
  // dropped. Ties go to the even digit: 1.25 MB gives 1.2 and 1.35 MB gives 1.4. Rounding comes
  // before the final choice of unit, so 999,950,000 rounds to 1,000.0 MB and becomes 1 GB. A count
  // too small for the allowed units uses the smallest of them, as 1,500 does with "0 MB". The
  // int64 minimum is listed because its magnitude does not fit in int64.
  const std::vector<Case> cases{
      {0, Units::useDefault, "0 bytes"},
      {1, Units::useDefault, "1 byte"},
      {999, Units::useAll, "999 bytes"},
      {1000, Units::useAll, "1 KB"},
      {1499, Units::useAll, "1 KB"},
      {1500, Units::useAll, "2 KB"},  // half to even
      {2500, Units::useAll, "2 KB"},
      {999'499, Units::useAll, "999 KB"},
      {999'500, Units::useAll, "1 MB"},  // rounds to 1,000 KB: the next unit
      {1'000'000, Units::useAll, "1 MB"},
      {1'500'000, Units::useAll, "1.5 MB"},
      {1'250'000, Units::useAll, "1.2 MB"},
      {1'350'000, Units::useAll, "1.4 MB"},
      {999'950'000, Units::useAll, "1 GB"},
      {1'234'567'890, Units::useAll, "1.23 GB"},
      {2'000'000'000, Units::useAll, "2 GB"},
      {std::numeric_limits<std::int64_t>::max(), Units::useAll, "9.22 EB"},
      {-1'500'000, Units::useAll, "-1.5 MB"},
      {std::numeric_limits<std::int64_t>::min(), Units::useAll, "-9.22 EB"},
      // Only the allowed units are used.
      {1'500'000, Units::useMB, "1.5 MB"},
      {1'500'000, Units::useKB, "1,500 KB"},
      {1'500'000'000, Units::useKB | Units::useMB, "1,500 MB"},
      {1'500'000, Units::useBytes, "1,500,000 bytes"},
      {1'500, Units::useMB | Units::useGB, "0 MB"},
      {0, Units::useKB, "0 KB"},
      {999'950'000, Units::useMB, "1,000 MB"},  // no larger unit to move to
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BytesFormatter::string(c.count, false, c.units, true), c.text) << c.count << " " << c.units.rawValue;
  }
  // With the last argument false the number stands alone, without its unit.
  EXPECT_EQ(BytesFormatter::string(std::int64_t{1'500'000}, false, Units::useMB, false), "1.5");
  // The second argument set to true puts a no-break space between number and unit, so that a line
  // cannot wrap there; the table above passes false and gets a plain space.
  EXPECT_EQ(BytesFormatter::string(std::int64_t{1'500'000}, true, Units::useMB, true), "1.5\u00A0MB");
  // An unsigned count beyond the int64 range is capped: the uint64 maximum is about 18.4 EB, yet
  // it prints the same text as the int64 maximum.
  EXPECT_EQ(BytesFormatter::string(std::numeric_limits<std::uint64_t>::max(), false, Units::useAll, true), "9.22 EB");
  EXPECT_EQ(BytesFormatter::string(std::uint64_t{1}, false, Units::useAll, true), "1 byte");

  // The first pin is still alive here, so this one saves en_US and restores it before the outer
  // pin restores the original.
  PinnedLocale german("de_DE");
  EXPECT_EQ(BytesFormatter::string(std::int64_t{1'500'000}, true, Units::useAll, true), "1,5\u00A0MB");
}

// With gaps in the allowed units, a count stays in the largest allowed unit it fills: rounding up to
// 1,000 moves it on only to the unit right above.
TEST(BytesFormatterTest, MixedUnitSetsKeepTheLargestUnitTheCountFills) {
  PinnedLocale pinned("en_US");
  struct Case {
    std::int64_t count;
    Units units;
    const char* text;
  };
  // The rows at 999,600 show the rule: it rounds to 1,000 KB, which becomes "1 MB" when MB is
  // allowed, but stays "1,000 KB" when the next allowed unit is GB. In the same way 999,950,000
  // stays "1,000 MB" when GB is left out and TB is allowed. The sign plays no part in the choice
  // of unit.
  const std::vector<Case> cases{
      {5'000'000, Units::useKB | Units::useGB, "5,000 KB"},
      {999'600, Units::useKB | Units::useGB, "1,000 KB"},
      {999'600, Units::useKB | Units::useMB, "1 MB"},
      {999'600'000, Units::useKB | Units::useGB, "999,600 KB"},
      {1'000'000'000, Units::useKB | Units::useGB, "1 GB"},
      {5'000, Units::useBytes | Units::useMB, "5,000 bytes"},
      {999'999, Units::useBytes | Units::useMB, "999,999 bytes"},
      {1'500'000, Units::useBytes | Units::useMB, "1.5 MB"},
      {999'950'000, Units::useMB | Units::useTB, "1,000 MB"},
      {999'950'000, Units::useMB | Units::useGB, "1 GB"},
      {-5'000'000, Units::useKB | Units::useGB, "-5,000 KB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BytesFormatter::string(c.count, false, c.units, true), c.text) << c.count << " " << c.units.rawValue;
  }
}

// Estimates are whole-number divisions that drop the remainder. The songs rows fit 4,000,000 bytes
// a song: one byte less gives 0, and the uint64 maximum gives 4,611,686,018,427, so the result
// needs more than 32 bits. The video rows agree with each other at 16,000,000 bytes a minute,
// which makes 960,000,000 an hour and 2 hours for 1,920,000,000.
TEST(BytesFormatterTest, MediaEstimatesRoundDown) {
  EXPECT_EQ(BytesFormatter::Songs(3'999'999), 0U);
  EXPECT_EQ(BytesFormatter::Songs(4'000'000), 1U);
  EXPECT_EQ(BytesFormatter::Pictures(8'999'999), 2U);
  EXPECT_EQ(BytesFormatter::VideoHours(1'920'000'000), 2U);
  EXPECT_EQ(BytesFormatter::VideoMinutes(15'999'999), 0U);
  EXPECT_EQ(BytesFormatter::Songs(std::numeric_limits<std::uint64_t>::max()), 4'611'686'018'427U);
}

TEST(DateClassificationTest, WholeDaysToTheOtherDate) {
  PinnedLocale pinned("en_US", "Europe/Berlin");
  foundation::Date noon{1'700'000'000.0};
  struct Case {
    double hoursLater;
    std::optional<EventsTimeIndex> index;
  };
  // The class comes from the number of full 24-hour spans by which the second date is later, not
  // from crossing midnight: 23.9 hours is 0 days, 36 hours is 1 and 48 hours is 2. The count is
  // cut toward zero, so -1 hour is still today, whereas -24 hours is -1 day and has no class.
  for (const Case& c : {Case{0, EventsTimeIndex::today}, Case{23.9, EventsTimeIndex::today},
                        Case{24, EventsTimeIndex::yesterday}, Case{36, EventsTimeIndex::yesterday},
                        Case{48, EventsTimeIndex::older}, Case{-1, EventsTimeIndex::today}, Case{-24, std::nullopt}}) {
    EXPECT_EQ(dateClass(noon, noon.addingTimeInterval(c.hoursLater * 3600)), c.index) << c.hoursLater;
  }
  EXPECT_EQ(foundation::fromRawValue<EventsTimeIndex>(2), EventsTimeIndex::older);
  EXPECT_EQ(foundation::fromRawValue<EventsTimeIndex>(3), std::nullopt);
}

// Nearby days are named, not dated, capitalised as the locale writes a text that stands alone (a list's
// date column): English capitalises it, German keeps its lower case.
TEST(DateClassificationTest, RelativeShortNamesNearbyDaysStandingAlone) {
  struct Case {
    const char* locale;
    const char* today;
    const char* yesterday;
  };
  const foundation::Date now = foundation::Date::now();
  for (const Case& c : {Case{"en_US", "Today", "Yesterday"}, Case{"de_DE", "heute", "gestern"}}) {
    PinnedLocale pinned(c.locale);
    EXPECT_EQ(relativeShort(now, false), c.today) << c.locale;
    // 86,400 seconds is exactly one calendar day here because the pin defaults to UTC, which has
    // no daylight-saving changes.
    EXPECT_EQ(relativeShort(now.addingTimeInterval(-86'400), false), c.yesterday) << c.locale;
    // With the flag set, more text follows the day name, so just the beginning is compared.
    EXPECT_TRUE(relativeShort(now, true).starts_with(c.today)) << c.locale;
  }
}

// Placeholders are either numbered, as in "%2$@", or plain "%@", and "%%" writes one percent sign.
// A numbered argument may be used twice.
TEST(PositionalFormatTest, ArgumentsMustFitTheTemplate) {
  EXPECT_EQ(formatPositional("%1$@ %2$@", {"Ann", "Lee"}), "Ann Lee");
  EXPECT_EQ(formatPositional("%2$@, %1$@", {"Ann", "Lee"}), "Lee, Ann");
  EXPECT_EQ(formatPositional("Every %@", {"1st"}), "Every 1st");
  EXPECT_EQ(formatPositional("%1$@ and %1$@ 100%%", {"x"}), "x and x 100%");
  // Inserted text is not scanned again, so an argument that looks like a placeholder comes out
  // unchanged.
  EXPECT_EQ(formatPositional("%@", {"%1$@"}), "%1$@");
  // Each row breaks one rule: an argument left unused, too few arguments, plain and numbered
  // placeholders mixed, a conversion other than "@", an unfinished placeholder, index 0, or an
  // index too large to hold. In the first row three arguments are passed and the second is never
  // named, which is enough to throw.
  for (const auto& [format, count] : std::vector<std::pair<const char*, std::size_t>>{{"%1$@ %3$@", 3},
                                                                                      {"%1$@", 2},
                                                                                      {"%@ %@", 1},
                                                                                      {"%@ %2$@", 2},
                                                                                      {"%d", 1},
                                                                                      {"%s", 1},
                                                                                      {"50%", 0},
                                                                                      {"%0$@", 1},
                                                                                      {"%1$", 1},
                                                                                      {"%99999999999999999999$@", 1},
                                                                                      {"plain", 1}}) {
    // The count is chosen so that the intended mistake is the one that throws; "50%" gets no
    // arguments, which leaves its trailing percent sign as the cause.
    std::vector<std::string> arguments(count, "a");
    EXPECT_THROW((void)formatPositional(format, arguments), PositionalFormatError) << format;
  }
}

}  // namespace
