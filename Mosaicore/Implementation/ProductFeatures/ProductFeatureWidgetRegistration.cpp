/*
 * Decides which widgets are available for a placement, creates their controllers and puts widgets
 * and messages in order. A registration answers from its `projections()` map; the morphing wrapper
 * around it also consults the content settings, so it offers a placement only when both agree.
 * `MUKModuleContentMorphing` holds those settings by feature, and `update` replaces them as a
 * whole. The application-morphing service must exist when a registration or a settings holder is
 * constructed, but both keep it weakly and allow for its absence later.
 */
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureWidgetRegistration.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/TypeName.h"

namespace mosaicore {

// Strips namespaces and enclosing classes but leaves template arguments whole. In `a::B<c::D>` the
// first "::" sets `start` to 3, the second lies at depth 1 and is passed over, and the result is
// `B<c::D>`.
std::string unqualifiedClassName(const std::type_info& type) {
  const std::string name = foundation::demangledTypeName(type);
  // The last "::" outside template arguments ends the qualification.
  std::size_t start = 0;
  int depth = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '<' || c == '(') {
      // Parentheses count too, since a demangled name can contain them: `(anonymous namespace)::X`
      // gives `X`.
      ++depth;
    } else if (c == '>' || c == ')') {
      --depth;
    } else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      start = i + 2;
      ++i;
    }
  }
  return name.substr(start);
}

// ----- ProductFeatureWidgetRegistrationBase

ProductFeatureWidgetRegistrationBase::ProductFeatureWidgetRegistrationBase(
    ProductFeatureIdentifiers feature, FeatureCategories category,
    const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
    std::shared_ptr<modulekit::DataStorageAccessProtocol> cache)
    : services_(services), cache_(std::move(cache)), feature_(feature), category_(category) {
  // Without this check a missing service would go unnoticed, and `priority` would just answer its
  // lowest rank.
  auto morphing = mosaicore::appMorphing(services);
  if (!morphing) {
    foundation::fatalError("A widget registration needs the application-morphing service, and none is registered");
  }
  appMorphing_ = morphing;
}

ProductFeatureWidgetIdentifier ProductFeatureWidgetRegistrationBase::identifier() const {
  // `typeid` sees the dynamic type, so each subclass gets its own name without an override.
  // Renaming a class therefore changes the identifier that settings and priorities are looked up
  // by, and classes of the same name in different namespaces share one.
  return ProductFeatureWidgetIdentifier(unqualifiedClassName(typeid(*this)));
}

std::map<ProductFeatureWidgetPlacements, modulekit::ViewControllerType>
ProductFeatureWidgetRegistrationBase::projections() const {
  return {};
}

std::map<ProductFeatureWidgetPlacements, std::shared_ptr<ProductFeatureWidgetMetadata>>
ProductFeatureWidgetRegistrationBase::metadata() const {
  return {};
}

bool ProductFeatureWidgetRegistrationBase::willCreateController(ProductFeatureWidgetPlacements forPlacement) const {
  dispatch::preconditionOnMainThread();
  return projections().contains(forPlacement);
}

std::shared_ptr<appkit::ViewController> ProductFeatureWidgetRegistrationBase::createController(
    ProductFeatureWidgetPlacements forPlacement, const modulekit::ViewControllerSetupContext& withParentContext) {
  dispatch::preconditionOnMainThread();
  const auto mapping = projections();
  const auto entry = mapping.find(forPlacement);
  // A projection must hold a callable: `willCreateController` looks only at the key, so a
  // placement with an empty entry would be announced as available and then end here.
  if (entry == mapping.end() || !entry->second) {
    foundation::fatalError("Requested widget for unsupported placement " + std::string(caseName(forPlacement)));
  }
  return entry->second(services(), cache_, withParentContext);
}

std::shared_ptr<ProductFeatureWidgetMetadata> ProductFeatureWidgetRegistrationBase::metadata(
    ProductFeatureWidgetPlacements forPlacement) const {
  // Looked up separately from `projections()`, so a placement can have a controller and no
  // metadata; the answer is then null.
  const auto mapping = metadata();
  const auto entry = mapping.find(forPlacement);
  return entry == mapping.end() ? nullptr : entry->second;
}

std::uint16_t ProductFeatureWidgetRegistrationBase::priority(ProductFeatureWidgetPlacements for_) const {
  dispatch::preconditionOnMainThread();
  auto morphing = appMorphing_.lock();
  // 65535 is the largest value, so once the service is gone the widget sorts behind those with a
  // smaller one.
  if (!morphing) return std::numeric_limits<std::uint16_t>::max();
  return morphing->priority(feature_, identifier(), for_);
}

std::shared_ptr<ProductFeatureWidgetMorphingWrapper> ProductFeatureWidgetRegistrationBase::with(
    std::shared_ptr<MUKModuleContentMorphingSettings> contentMorphing) {
  dispatch::preconditionOnMainThread();
  // The wrapper shares ownership of this registration, which must therefore already be held by a
  // `shared_ptr`; a constructor cannot call this.
  return std::make_shared<ProductFeatureWidgetMorphingWrapper>(shared_from_this(), std::move(contentMorphing));
}

// ----- ProductFeatureWidgetMorphingWrapper

ProductFeatureWidgetMorphingWrapper::ProductFeatureWidgetMorphingWrapper(
    std::shared_ptr<ProductFeatureWidgetRegistration> widget,
    std::shared_ptr<MUKModuleContentMorphingSettings> contentMorphing)
    : widget_(std::move(widget)), contentMorphing_(std::move(contentMorphing)) {
  if (!widget_) foundation::fatalError("ProductFeatureWidgetMorphingWrapper: the widget must not be null");
}

std::optional<MUKProductFeatureSettings> ProductFeatureWidgetMorphingWrapper::featureSettings() const {
  dispatch::preconditionOnMainThread();
  // A null settings holder is allowed. It counts as having no settings, so the wrapper offers no
  // placement at all.
  if (!contentMorphing_) return std::nullopt;
  return contentMorphing_->settings(widget_->feature());
}

FeatureCategories ProductFeatureWidgetMorphingWrapper::category() const {
  const auto settings = featureSettings();
  return settings ? settings->category : FeatureCategories::supportive;
}

bool ProductFeatureWidgetMorphingWrapper::willCreateController(ProductFeatureWidgetPlacements forPlacement) const {
  dispatch::preconditionOnMainThread();
  if (!widget_->willCreateController(forPlacement)) return false;
  const auto settings = featureSettings();
  if (!settings) return false;
  const ProductFeatureWidgetIdentifier identifier = widget_->identifier();
  const auto entry = std::find_if(settings->widgets.begin(), settings->widgets.end(), [&](const MUKWidgetSettings& s) {
    // An entry without an identifier matches every widget, and only the first match counts, so the
    // order of entries matters. If the first entry names no widget and lists `settings`, a later
    // entry that grants widget X `notificationSettings` is not reached, and X is refused that
    // placement.
    return !s.identifier || *s.identifier == identifier;
  });
  if (entry == settings->widgets.end()) return false;
  return std::find(entry->placement.begin(), entry->placement.end(), forPlacement) != entry->placement.end();
}

std::shared_ptr<appkit::ViewController> ProductFeatureWidgetMorphingWrapper::createController(
    ProductFeatureWidgetPlacements forPlacement, const modulekit::ViewControllerSetupContext& withParentContext) {
  dispatch::preconditionOnMainThread();
  // Asked again here because the settings may have been updated since the caller last checked.
  if (!willCreateController(forPlacement)) {
    foundation::fatalError("Trying to create controller for placement that is unavailbale");
  }
  return widget_->createController(forPlacement, withParentContext);
}

std::shared_ptr<ProductFeatureWidgetMetadata> ProductFeatureWidgetMorphingWrapper::metadata(
    ProductFeatureWidgetPlacements forPlacement) const {
  // An unavailable placement gives null here, whereas `createController` treats it as fatal.
  return willCreateController(forPlacement) ? widget_->metadata(forPlacement) : nullptr;
}

ProductFeatureWidgetRegistrations sortedByPriority(ProductFeatureWidgetRegistrations registrations,
                                                   ProductFeatureWidgetPlacements for_) {
  // Each priority is asked once: the service may compute it.
  std::vector<std::pair<std::uint16_t, std::shared_ptr<ProductFeatureWidgetRegistration>>> keyed;
  keyed.reserve(registrations.size());
  // `std::move` is only a cast; the pointer is moved inside `emplace_back`, after `priority` has
  // been called, so the order in which the arguments are evaluated does not matter.
  for (auto& registration : registrations) keyed.emplace_back(registration->priority(for_), std::move(registration));
  // Smaller values come first, and ties keep their given order: A, B, C with priorities 20, 10, 20
  // become B, A, C.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  ProductFeatureWidgetRegistrations sorted;
  sorted.reserve(keyed.size());
  for (auto& [priority, registration] : keyed) sorted.push_back(std::move(registration));
  return sorted;
}

// ----- ApplicationMorphing

bool ApplicationMorphing::compare(const ProductFeatureMessageInfo& leftMessage,
                                  const ProductFeatureMessageInfo& rightMessage) const {
  // The type outweighs the priority: an error of `lowest` priority still precedes a suggestion of
  // `highest`.
  if (leftMessage.type != rightMessage.type) {
    return leftMessage.type == ProductFeatureMessageInfo::Type::error &&
           rightMessage.type == ProductFeatureMessageInfo::Type::suggestion;
  }
  if (leftMessage.priority != rightMessage.priority) return leftMessage.priority < rightMessage.priority;
  // Reached only when type and priority are equal. Equal category priorities answer false in both
  // directions, as a sort predicate must.
  return priority(leftMessage.category) < priority(rightMessage.category);
}

// ----- MUKModuleContentMorphing

MUKModuleContentMorphing::MUKModuleContentMorphing(
    const std::shared_ptr<modulekit::SharedServicesProtocol>& withServices)
    : services_(withServices) {
  auto morphing = mosaicore::appMorphing(withServices);
  if (!morphing) {
    foundation::fatalError("Module content morphing needs the application-morphing service, and none is registered");
  }
  appMorphing_ = morphing;
}

std::shared_ptr<MUKModuleContentMorphing> MUKModuleContentMorphing::create(
    const std::shared_ptr<modulekit::SharedServicesProtocol>& withServices) {
  dispatch::preconditionOnMainThread();
  auto holder = std::shared_ptr<MUKModuleContentMorphing>(new MUKModuleContentMorphing(withServices));
  // Attaching is a separate step because `shared_from_this` is not usable until a `shared_ptr`
  // owns the object.
  holder->attach();
  return holder;
}

void MUKModuleContentMorphing::attach() {
  if (auto morphing = appMorphing_.lock()) {
    morphing->addVariantUpdatePreparation(
        std::static_pointer_cast<MUKMorphingVariantUpdatePreparation>(shared_from_this()));
  }
}

MUKModuleContentMorphing::~MUKModuleContentMorphing() {
  // Withdraws by reference, since no new `shared_ptr` to this object can be made during
  // destruction.
  if (auto morphing = appMorphing_.lock()) morphing->removeVariantUpdatePreparation(*this);
  disposables_.disposeAll();
}

void MUKModuleContentMorphing::update(const std::vector<MUKProductFeatureSettings>& settings) {
  dispatch::preconditionOnMainThread();
  std::map<ProductFeatureIdentifiers, MUKProductFeatureSettings> replaced;
  // Features missing from the new list lose their settings, and the last of several entries for
  // one feature wins.
  for (const auto& entry : settings) replaced.insert_or_assign(entry.featureIdentifier, entry);
  settings_ = std::move(replaced);
  // Announced after the swap, so that an observer calling `settings` reads the new values.
  toolkit::assign(settingUpdated_, foundation::Unit{});
}

void MUKModuleContentMorphing::prepareForVariantUpdate(ApplicationMorphingVariant /*variant*/) {}

std::optional<MUKProductFeatureSettings> MUKModuleContentMorphing::settings(ProductFeatureIdentifiers for_) const {
  dispatch::preconditionOnMainThread();
  const auto entry = settings_.find(for_);
  if (entry == settings_.end()) return std::nullopt;
  // Returns a copy, which a later `update` leaves unchanged.
  return entry->second;
}

}  // namespace mosaicore
