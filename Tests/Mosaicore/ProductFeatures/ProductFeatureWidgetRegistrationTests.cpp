/*
 * Checks how product-feature widgets are identified, placed, ranked and switched on by settings.
 * The fixture registers a morphing service in a module manager and hands that manager, with a
 * shared cache, to the widgets it makes, so the service has to be registered before the first
 * widget is constructed. Tests either question a widget directly or wrap it with a settings object
 * that decides which of the widget's placements are allowed. The death tests cover calls that end
 * the process instead of returning an error. The final tests look at the settings holder itself,
 * the stable sort by priority and the ordering of messages.
 */
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureWidgetRegistration.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/Services/ServiceNames.h"
#include "Mosaicore/Implementation/ProductFeatures/MUKModuleContentMorphing.h"
#include "Tests/Mosaicore/ProductFeatures/Fixtures/FeatureFixtures.h"

namespace {

using featurefixtures::FixtureMorphing;
using featurefixtures::FixtureWidget;
using mosaicore::FeatureCategories;
using mosaicore::MUKProductFeatureSettings;
using mosaicore::MUKWidgetSettings;
using mosaicore::ProductFeatureIdentifiers;
using mosaicore::ProductFeatureMessageInfo;
using mosaicore::ProductFeatureWidgetPlacements;
using Placement = ProductFeatureWidgetPlacements;

// Adds nothing to the fixture widget but a class name of its own. The identifier is derived from
// that name, so renaming the class also means changing the "ScanWidget" strings in the priority
// table and the settings entries below.
class ScanWidget : public FixtureWidget {
 public:
  using FixtureWidget::FixtureWidget;
};

// A registration whose priority is fixed, for ordering.
class RankedWidget : public mosaicore::ProductFeatureWidgetMorphingWrapper {
 public:
  // No settings are passed to the wrapper: the sorting test rests on the priority alone, and that
  // comes from the override below.
  RankedWidget(std::shared_ptr<mosaicore::ProductFeatureWidgetRegistration> widget, std::uint16_t rank)
      : ProductFeatureWidgetMorphingWrapper(std::move(widget), nullptr), rank_(rank) {}
  // The placement is ignored, so the rank holds for whichever placement the sort is asked about.
  std::uint16_t priority(Placement) const override { return rank_; }

 private:
  std::uint16_t rank_;
};

class WidgetRegistrationTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so priorities, settings and
  // registrations set by one test do not reach the next.
  void SetUp() override {
    registry = std::make_shared<modulekit::ModuleManager>(modulekit::ModuleManager::Configuration{});
    morphing = FixtureMorphing::createService(registry, nullptr, "");
    // Must come before any call of widget(): the widget's constructor looks the service up under
    // this name and ends the process when it is not found.
    registry->register_(morphing, modulekit::ServiceName::ApplicationMorphing);
    cache = modulekit::SharedDataStorage::create();
  }

  // Makes a new registration for the scans feature on each call; the placements are the ones it
  // projects. It uses the fixture's current manager, so a test that replaces that member affects
  // only widgets made afterwards.
  std::shared_ptr<ScanWidget> widget(std::set<Placement> placements) {
    return std::make_shared<ScanWidget>(ProductFeatureIdentifiers::scans, registry, cache, std::move(placements));
  }

  std::shared_ptr<modulekit::ModuleManager> registry;
  std::shared_ptr<FixtureMorphing> morphing;
  std::shared_ptr<modulekit::DataStorageAccessProtocol> cache;
};

using WidgetRegistrationDeathTest = WidgetRegistrationTest;

TEST_F(WidgetRegistrationTest, IdentifierIsTheUnqualifiedClassName) {
  auto scan = widget({Placement::settings});
  EXPECT_EQ(scan->identifier().rawValue, "ScanWidget");
  // Asking by type and asking an object must give the same identifier, so a widget can be named in
  // settings without having an instance at hand.
  EXPECT_EQ(mosaicore::ProductFeatureWidgetRegistrationBase::widgetTypeIdentifier<ScanWidget>(), scan->identifier());
  // Seen through any of its interfaces, it is the same class.
  std::shared_ptr<mosaicore::ProductFeatureWidgetRegistration> asRegistration = scan;
  EXPECT_EQ(asRegistration->identifier().rawValue, "ScanWidget");
  EXPECT_EQ(mosaicore::unqualifiedClassName(typeid(featurefixtures::FirewallWidget)), "FirewallWidget");
  // The vector's own namespace is cut, but the qualifiers inside the angle brackets must not
  // mislead the search for the name. rfind with position 0 yields 0 only when the string starts
  // with "vector<"; the rest is left open because the spelling of template arguments differs
  // between standard libraries.
  EXPECT_EQ(mosaicore::unqualifiedClassName(typeid(std::vector<featurefixtures::FirewallWidget>)).rfind("vector<", 0),
            0u);
}

TEST_F(WidgetRegistrationTest, ProjectionsDecideThePlacementsAndTheControllers) {
  auto scan = widget({Placement::settings});
  EXPECT_TRUE(scan->willCreateController(Placement::settings));
  EXPECT_FALSE(scan->willCreateController(Placement::notificationSettings));
  // Asking for metadata of a placement that is not projected gives null, whereas createController
  // for the same placement ends the process.
  EXPECT_EQ(scan->metadata(Placement::notificationSettings), nullptr);

  modulekit::ViewControllerSetupContext context("Dashboard/Home", 1, nullptr);
  // The cast gives access to the route, services and cache. A controller of another type would
  // come out null, and the ASSERT then leaves the test before the dereferences below.
  auto controller = std::dynamic_pointer_cast<modulekit::ViewControllerBase>(
      scan->createController(Placement::settings, context));
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->associatedRoute(), "Dashboard/Home");
  EXPECT_EQ(controller->sharedServices(), registry);
  EXPECT_EQ(controller->localCache(), cache);
  // The first controller is still held, so the second cannot reuse its address and the pointer
  // comparison means something.
  EXPECT_NE(scan->createController(Placement::settings, context), controller);  // a new one each time
}

TEST_F(WidgetRegistrationTest, PriorityComesFromTheMorphingServiceWhileItLives) {
  morphing->widgetPriorities["ScanWidget"] = 7;
  auto scan = widget({Placement::settings});
  EXPECT_EQ(scan->priority(Placement::settings), 7);

  // The registration does not keep the service alive; without it the widget sorts last.
  std::weak_ptr<FixtureMorphing> weakMorphing = morphing;
  // Drops the manager the service was registered in; the next line drops the test's own pointer.
  // The widget was built with the old manager, so the expiry check also shows that it does not
  // keep the service alive by way of that manager.
  registry = std::make_shared<modulekit::ModuleManager>(modulekit::ModuleManager::Configuration{});
  morphing.reset();
  EXPECT_TRUE(weakMorphing.expired());
  // Lower numbers sort first, so the largest 16-bit value, 65535, puts the widget at the end. The
  // same widget answered 7 before, so the priority is looked up at the call and not stored.
  EXPECT_EQ(scan->priority(Placement::settings), std::numeric_limits<std::uint16_t>::max());
}

TEST_F(WidgetRegistrationDeathTest, StopsForAnUnsupportedPlacementOrWithoutMorphingService) {
  auto scan = widget({Placement::settings});
  modulekit::ViewControllerSetupContext context("Dashboard/Home", 0, nullptr);
  // EXPECT_DEATH runs the statement in a child process and matches the text against its standard
  // error, so the widget and the context stay usable here.
  EXPECT_DEATH((void)scan->createController(Placement::notificationSettings, context),
               "Requested widget for unsupported placement notificationSettings");

  auto bare = std::make_shared<modulekit::ModuleManager>(modulekit::ModuleManager::Configuration{});
  // The name is taken, but by an object that is no morphing service. The lookup has to check the
  // type as well, so a registered name alone is not enough.
  bare->register_(std::make_shared<modulekit::BackgroundServiceProtocol>(),
                  modulekit::ServiceName::ApplicationMorphing);
  EXPECT_DEATH((void)std::make_shared<ScanWidget>(ProductFeatureIdentifiers::scans, bare, cache, std::set<Placement>{}),
               "application-morphing service");
  // The settings holder has the same precondition as the widget: a manager with a usable morphing
  // service.
  EXPECT_DEATH((void)mosaicore::MUKModuleContentMorphing::create(bare), "application-morphing service");
}

// The first widget entry that names this widget (or names none) decides; later entries never count.
TEST_F(WidgetRegistrationTest, WrapperAllowsWhatTheFirstMatchingEntryLists) {
  // Projects both placements, so the results in the table depend on the settings entries alone.
  auto both = widget({Placement::settings, Placement::notificationSettings});
  auto content = mosaicore::MUKModuleContentMorphing::create(registry);
  auto wrapper = both->with(content);

  struct Case {
    const char* scenario;
    std::vector<MUKWidgetSettings> widgets;
    bool settings;
    bool notificationSettings;
  };
  // In the first row the entry without a name matches and lists only settings, so the later
  // "ScanWidget" entry is never reached: true, false. Swapping the two entries swaps the result.
  // The fourth row shows that a matching entry with an empty list still ends the search, so
  // nothing is allowed although the next entry would permit settings.
  const std::vector<Case> cases{
      {"an entry for every widget first",
       {{std::nullopt, {Placement::settings}}, {"ScanWidget", {Placement::notificationSettings}}},
       true,
       false},
      {"an entry for this widget first",
       {{"ScanWidget", {Placement::notificationSettings}}, {std::nullopt, {Placement::settings}}},
       false,
       true},
      {"entries for other widgets only", {{"OtherWidget", {Placement::settings}}}, false, false},
      {"a matching entry without placements",
       {{"ScanWidget", {}}, {std::nullopt, {Placement::settings}}},
       false,
       false},
      {"no entries", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    // The wrapper was made once, before the loop. It reads the settings at each question, so the
    // same object follows every update.
    content->update(
        {MUKProductFeatureSettings{ProductFeatureIdentifiers::scans, FeatureCategories::general, c.widgets}});
    EXPECT_EQ(wrapper->willCreateController(Placement::settings), c.settings);
    EXPECT_EQ(wrapper->willCreateController(Placement::notificationSettings), c.notificationSettings);
    // The category belongs to the feature's settings, so it is reported even in the rows where no
    // placement is allowed.
    EXPECT_EQ(wrapper->category(), FeatureCategories::general);
  }

  // The wrapped widget must project the placement too.
  auto settingsOnly = widget({Placement::settings})->with(content);
  // These settings allow both placements, so a refusal can only come from the widget. What remains
  // is the intersection: {settings} with {settings, notificationSettings} leaves {settings}.
  content->update(
      {MUKProductFeatureSettings{ProductFeatureIdentifiers::scans,
                                 FeatureCategories::general,
                                 {{std::nullopt, {Placement::settings, Placement::notificationSettings}}}}});
  EXPECT_FALSE(settingsOnly->willCreateController(Placement::notificationSettings));
  EXPECT_TRUE(settingsOnly->willCreateController(Placement::settings));
  // Identifier and feature are those of the wrapped widget, not of the wrapper's class; otherwise
  // settings entries could not find it by name.
  EXPECT_EQ(settingsOnly->identifier().rawValue, "ScanWidget");
  EXPECT_EQ(settingsOnly->feature(), ProductFeatureIdentifiers::scans);
}

// A widget whose feature has no settings is skipped: it allows no placement and takes the supportive
// category.
TEST_F(WidgetRegistrationDeathTest, WrapperWithoutSettingsRefusesEveryPlacement) {
  auto both = widget({Placement::settings, Placement::notificationSettings});
  auto content = mosaicore::MUKModuleContentMorphing::create(registry);
  // The entry names no widget, yet it does not apply to the scans widget: such an entry covers
  // every widget of its own feature only, here the firewall.
  content->update({MUKProductFeatureSettings{
      ProductFeatureIdentifiers::firewall, FeatureCategories::security, {{std::nullopt, {Placement::settings}}}}});
  auto wrapper = both->with(content);
  for (Placement placement : mosaicore::allProductFeatureWidgetPlacements) {
    EXPECT_FALSE(wrapper->willCreateController(placement));
    EXPECT_EQ(wrapper->metadata(placement), nullptr);
  }
  EXPECT_EQ(wrapper->category(), FeatureCategories::supportive);
  modulekit::ViewControllerSetupContext context("Dashboard/Home", 0, nullptr);
  // The wrapped widget projects this placement, so it is the wrapper that stops here. Callers have
  // to ask willCreateController first.
  EXPECT_DEATH((void)wrapper->createController(Placement::settings, context),
               "Trying to create controller for placement that is unavailbale");

  // The refusal is not remembered. Once an update brings an entry for scans, the existing wrapper
  // allows the placement and creates controllers.
  content->update({MUKProductFeatureSettings{
      ProductFeatureIdentifiers::scans, FeatureCategories::general, {{std::nullopt, {Placement::settings}}}}});
  EXPECT_TRUE(wrapper->willCreateController(Placement::settings));
  EXPECT_NE(wrapper->createController(Placement::settings, context), nullptr);
}

// Settings fixed at construction, as a module without a morphing holder may pass them.
class FixedSettings : public mosaicore::MUKModuleContentMorphingSettings {
 public:
  explicit FixedSettings(MUKProductFeatureSettings settings) : settings_(std::move(settings)) {}
  std::optional<MUKProductFeatureSettings> settings(ProductFeatureIdentifiers for_) const override {
    // For another feature the answer is nullopt, the same as a holder without an entry gives.
    if (for_ != settings_.featureIdentifier) return std::nullopt;
    return settings_;
  }

 private:
  MUKProductFeatureSettings settings_;
};

// The wrapper owns the settings it is given: handed over without another owner, they still decide.
TEST_F(WidgetRegistrationTest, WrapperKeepsTheSettingsItIsGiven) {
  // The settings object is a temporary whose only other owner is gone when this statement ends, so
  // the checks below need the wrapper to share ownership.
  auto wrapper = widget({Placement::settings})
                     ->with(std::make_shared<FixedSettings>(
                         MUKProductFeatureSettings{ProductFeatureIdentifiers::scans,
                                                   FeatureCategories::general,
                                                   {{std::nullopt, {Placement::settings}}}}));
  EXPECT_TRUE(wrapper->willCreateController(Placement::settings));
  EXPECT_EQ(wrapper->category(), FeatureCategories::general);

  auto content = mosaicore::MUKModuleContentMorphing::create(registry);
  content->update({MUKProductFeatureSettings{
      ProductFeatureIdentifiers::scans, FeatureCategories::security, {{std::nullopt, {Placement::settings}}}}});
  auto held = widget({Placement::settings})->with(content);
  std::weak_ptr<mosaicore::MUKModuleContentMorphing> weakContent = content;
  // Drops the test's own pointer. The weak pointer stays valid because the wrapper owns the
  // holder, in contrast to the morphing service, which a widget does not keep alive.
  content.reset();
  EXPECT_FALSE(weakContent.expired());
  EXPECT_TRUE(held->willCreateController(Placement::settings));
  EXPECT_EQ(held->category(), FeatureCategories::security);
}

TEST_F(WidgetRegistrationTest, ContentMorphingKeepsTheLastEntryPerFeatureAndAnnouncesEachUpdate) {
  auto content = mosaicore::MUKModuleContentMorphing::create(registry);
  // Creating the holder is enough to announce it to the morphing service, once and with one
  // preparation tied to this very object.
  EXPECT_EQ(morphing->added, 1);
  ASSERT_EQ(morphing->preparations.size(), 1u);
  EXPECT_EQ(morphing->preparations[0].first, content.get());
  EXPECT_EQ(content->settings(ProductFeatureIdentifiers::scans), std::nullopt);

  int updates = 0;
  auto subscription = content->settingUpdated()->addObserver(
      {}, [&](const foundation::Unit&, const foundation::Unit&) { ++updates; });
  const MUKProductFeatureSettings first{ProductFeatureIdentifiers::scans, FeatureCategories::security, {}};
  const MUKProductFeatureSettings second{
      ProductFeatureIdentifiers::scans, FeatureCategories::general, {{std::nullopt, {Placement::settings}}}};
  // Both entries are for scans, so the second replaces the first as a whole, category included.
  // Observers hear of the update once, not once per entry.
  content->update({first, second});
  EXPECT_EQ(content->settings(ProductFeatureIdentifiers::scans), second);
  EXPECT_EQ(updates, 1);
  // An empty update counts too: it clears the earlier entry and raises the counter to 2.
  content->update({});
  EXPECT_EQ(content->settings(ProductFeatureIdentifiers::scans), std::nullopt);  // replaced, not merged
  EXPECT_EQ(updates, 2);

  // Destroying the holder withdraws it from the service, so no preparation remains that refers to
  // an object already gone.
  content.reset();
  EXPECT_EQ(morphing->removed, 1);
  EXPECT_TRUE(morphing->preparations.empty());
  // The subscription outlives the holder it came from, so disposing of it must work without that
  // holder.
  subscription->dispose();
}

// The ranks are 5, 1 and 5: b moves to the front, while a and c tie and keep the order in which
// they were passed.
TEST_F(WidgetRegistrationTest, SortedByPriorityIsStable) {
  auto a = std::make_shared<RankedWidget>(widget({}), 5);
  auto b = std::make_shared<RankedWidget>(widget({}), 1);
  auto c = std::make_shared<RankedWidget>(widget({}), 5);
  const auto sorted = mosaicore::sortedByPriority({a, b, c}, Placement::settings);
  // The elements are shared pointers, so this compares identity and order. The extra parentheses
  // keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(sorted, (mosaicore::ProductFeatureWidgetRegistrations{b, a, c}));
  EXPECT_TRUE(mosaicore::sortedByPriority({}, Placement::settings).empty());
}

TEST_F(WidgetRegistrationTest, CompareOrdersByTypeThenPriorityThenCategory) {
  using T = ProductFeatureMessageInfo::Type;
  using P = ProductFeatureMessageInfo::Priority;
  using C = FeatureCategories;
  struct Case {
    ProductFeatureMessageInfo left;
    ProductFeatureMessageInfo right;
    bool before;
    bool beforeWithReversedCategories;
  };
  // Rows one and two let the type win over both priority and category. Rows three and four have
  // equal types, so the higher priority comes first. Only on a tie in both does the category
  // decide, and only those rows change when categories are reversed. Equal messages give false
  // either way, as a strict ordering for sorting requires.
  const std::vector<Case> cases{
      {{C::security, T::error, P::low}, {C::privacy, T::suggestion, P::highest}, true, true},
      {{C::privacy, T::suggestion, P::highest}, {C::security, T::error, P::low}, false, false},
      {{C::security, T::suggestion, P::high}, {C::privacy, T::suggestion, P::highest}, false, false},
      {{C::privacy, T::error, P::highest}, {C::security, T::error, P::high}, true, true},
      {{C::security, T::error, P::medium}, {C::privacy, T::error, P::medium}, true, false},
      {{C::privacy, T::error, P::medium}, {C::security, T::error, P::medium}, false, true},
      {{C::security, T::error, P::medium}, {C::security, T::error, P::medium}, false, false},
  };
  for (bool reversed : {false, true}) {
    // The flag is changed on the live service, so compare has to consult it at each call.
    morphing->reverseCategories = reversed;
    for (const Case& c : cases) {
      EXPECT_EQ(morphing->compare(c.left, c.right), reversed ? c.beforeWithReversedCategories : c.before)
          << "reversed=" << reversed << " left=" << caseName(c.left.category)
          << " right=" << caseName(c.right.category);
    }
  }
}

}  // namespace
