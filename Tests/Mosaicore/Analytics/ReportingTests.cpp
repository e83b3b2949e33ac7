#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModuleKit/ModuleRoute.h"
#include "Mosaicore/Implementation/Analytics/Reporting.h"
#include "Mosaicore/Implementation/Formatters/OptionLists.h"
#include "Tests/Mosaicore/ApplicationStatus/FakeApplicationStatus.h"

namespace {

using namespace mosaicore;
using modulekit::ModuleRouteInfo;
using modulekit::RouteUsageType;

// Journals every report as one line: "<kind> <arguments...>".
class RecordingReporter : public ReporterProtocol {
 public:
  void reportScreenDisplay(const std::string& withId) override { lines.push_back("display-id " + withId); }
  void reportCustomEvent(const std::string& event, const std::string& section, const std::string& view) override {
    lines.push_back("event " + event + " " + section + " " + view);
  }
  void reportButtonClick(const std::string& id, const std::string& section, const std::string& view) override {
    lines.push_back("click " + id + " " + section + " " + view);
  }
  void reportScreenDisplay(const std::string& view, const std::string& section) override {
    lines.push_back("display view=" + view + " section=" + section);
  }
  std::vector<std::string> lines;
};

class ReportingTest : public ::testing::Test {
 protected:
  ReportingTest() { registry->register_(reporter, modulekit::ServiceName::AnalyticsReporting); }
  std::shared_ptr<applicationstatustest::Registry> registry = std::make_shared<applicationstatustest::Registry>();
  std::shared_ptr<RecordingReporter> reporter = std::make_shared<RecordingReporter>();
};

TEST(ReportingParseTest, SectionIsTheTextBeforeTheFirstPoint) {
  struct Case {
    const char* identifier;
    const char* section;
    const char* view;
  };
  for (const Case& c : {Case{"dashboard.scan.results", "dashboard", "scan.results"}, Case{"settings", "settings", ""},
                        Case{".hidden", "", "hidden"}, Case{"trailing.", "trailing", ""}, Case{"", "", ""},
                        Case{"..", "", "."}, Case{"\xC3\xA9t\xC3\xA9.vue", "\xC3\xA9t\xC3\xA9", "vue"}}) {
    auto [section, view] = Reporting::parseSectionAndView(c.identifier);
    EXPECT_EQ(section, c.section) << c.identifier;
    EXPECT_EQ(view, c.view) << c.identifier;
  }
}

TEST_F(ReportingTest, ScreenDisplayReportsViewThenSection) {
  Reporting reporting(registry, std::make_shared<ModuleRouteInfo>("dashboard.scan", RouteUsageType::oneShot));
  reporting.reportScreenDisplay();
  Reporting(registry, "settings").reportScreenDisplay();
  reporting.reportScreenDisplayWithCustomId("custom.id");
  EXPECT_EQ(reporter->lines, (std::vector<std::string>{"display view=scan section=dashboard",
                                                       "display view= section=settings", "display-id custom.id"}));
  EXPECT_EQ(reporting.reporting(), reporter);
}

TEST_F(ReportingTest, DerivedReportingsNameTheirOwnSectionAndView) {
  Reporting screen(registry, "a.b");
  Reporting sheet = screen.forSheet("c");
  EXPECT_EQ(sheet.routeInfo()->analyticsId(), "a.b.sheet.c");
  EXPECT_EQ(sheet.routeInfo()->routeUsage(), RouteUsageType::reuse);
  EXPECT_EQ(sheet.section(), "a");
  EXPECT_EQ(sheet.view(), "b.sheet.c");

  Reporting single(registry, "home");
  Reporting part = single.appended("details");
  EXPECT_EQ(part.section(), "home");
  EXPECT_EQ(part.view(), "details");

  Reporting other = single.with(std::make_shared<ModuleRouteInfo>("x.y.z", RouteUsageType::reuse));
  EXPECT_EQ(other.section(), "x");
  EXPECT_EQ(other.view(), "y.z");
  // The original is left as it was.
  EXPECT_EQ(single.section(), "home");
  EXPECT_EQ(single.view(), "");
}

TEST_F(ReportingTest, SettingTheRouteDescriptionDerivesTheNamesAgain) {
  Reporting reporting(registry, "first.view");
  reporting.setRouteInfo(std::make_shared<ModuleRouteInfo>("second.other", RouteUsageType::reuse));
  reporting.reportCustomEvent("opened");
  EXPECT_EQ(reporter->lines, (std::vector<std::string>{"event opened second other"}));
}

class Provider : public AccessibilityIdProvider {
 public:
  std::string accessibilityIdentifier() const override { return "tile.provided"; }
};

class Selection : public korvelui::SelectionOptionProtocol {
 public:
  korvelui::AccessibilityIdentifier accessibilityId() const override { return "select.mode"; }
};

// Every form of a click reports the identifier it finds; an element without one reports nothing.
TEST_F(ReportingTest, ButtonClicksReportTheIdentifierTheyFind) {
  Reporting reporting(registry, "s.v");
  reporting.reportButtonClick("btn.ok");
  reporting.reportButtonClick(std::string("btn.text"));
  reporting.reportButtonClick(korvelui::AccessibilityIdentifier("btn.identifier"));
  reporting.reportButtonClick(Selection());
  reporting.reportButtonClick(WeekdayOption(korvelui::Weekdays::monday));
  reporting.reportButtonClick(Provider());
  reporting.reportButtonClick(std::shared_ptr<foundation::Object>(std::make_shared<Provider>()));
  reporting.reportButtonClick(std::make_shared<foundation::Object>());
  reporting.reportButtonClick(std::shared_ptr<foundation::Object>());
  EXPECT_EQ(reporter->lines,
            (std::vector<std::string>{"click btn.ok s v", "click btn.text s v", "click btn.identifier s v",
                                      "click select.mode s v", "click btn.dayOfWeek s v", "click tile.provided s v",
                                      "click tile.provided s v"}));
}

class TagReporter : public modulekit::BackgroundServiceProtocol, public modulekit::AnalyticsReporting {
 public:
  void reportScreenDisplay(const std::string&) override {}
};

TEST(ReportingDeathTest, AMissingAnalyticsServiceStopsTheProcess) {
  auto registry = std::make_shared<applicationstatustest::Registry>();
  EXPECT_DEATH(Reporting(registry, "a.b"), "no analytics service");
  // The router's reporter alone is not enough.
  registry->register_(std::make_shared<TagReporter>(), modulekit::ServiceName::AnalyticsReporting);
  EXPECT_DEATH(Reporting(registry, "a.b"), "ReporterProtocol");
}

}  // namespace
