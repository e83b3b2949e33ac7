// A background plug-in that registers the feature registry and the morphing service, before any
// user-interface module registers a feature.

#include "ModuleKit/ModuleProtocols.h"
#include "ModuleKit/Services/ServiceNames.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistry.h"
#include "Platform/Foundation/Bundle.h"
#include "Tests/Mosaicore/ProductFeatures/Fixtures/FeatureFixtures.h"

namespace featureservices {

class FeatureServicesModule : public modulekit::BackgroundModuleConcreteProtocol {
 public:
  modulekit::DataStorageType localCacheType() const override {
    return modulekit::dataStorageType<modulekit::SharedDataStorage>();
  }
  std::vector<modulekit::ServiceMapping> servicesMapping() const override {
    return {
        {modulekit::serviceType<mosaicore::ProductFeaturesRegistry>(), modulekit::ServiceName::ProductFeatures},
        {modulekit::serviceType<featurefixtures::FixtureMorphing>(), modulekit::ServiceName::ApplicationMorphing},
    };
  }
};

}  // namespace featureservices

MOSAICORE_PLUGIN_ENTRY(registry) {
  registry.registerClass<featureservices::FeatureServicesModule>("FeatureServices.FeatureServicesModule");
}
