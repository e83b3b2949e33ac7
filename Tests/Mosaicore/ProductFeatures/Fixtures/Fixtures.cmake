# The test application of the product-feature tests, built into the build tree:
#   Fixtures/FeatureApp/                     the main bundle (its principal class lives in the test binary)
#   Fixtures/FeatureApp/PlugIns/*.framework  a background plug-in with the feature registry and the
#                                            morphing service, and two user-interface plug-ins with features
# Sets PRODUCT_FEATURES_FIXTURES_DIR and PRODUCT_FEATURES_FIXTURE_TARGETS.

set(PRODUCT_FEATURES_FIXTURES_DIR "${CMAKE_CURRENT_BINARY_DIR}/Fixtures")
set(feature_fixture_sources "${CMAKE_CURRENT_LIST_DIR}")
set(feature_plugins_dir "${PRODUCT_FEATURES_FIXTURES_DIR}/FeatureApp/PlugIns")

mosaicore_bundle("${PRODUCT_FEATURES_FIXTURES_DIR}/FeatureApp"
  IDENTIFIER "com.ko.mosaicore.tests.FeatureHostTests"
  PRINCIPAL_CLASS "FeatureHostTests.AppModule")

set(PRODUCT_FEATURES_FIXTURE_TARGETS "")
foreach(plugin FeatureServices ShieldFeatures PrivacyFeatures)
  mosaicore_plugin(ProductFeaturesFixture${plugin} NAME ${plugin}
    OUTPUT_DIRECTORY "${feature_plugins_dir}"
    IDENTIFIER "com.ko.mosaicore.tests.${plugin}"
    PRINCIPAL_CLASS "${plugin}.${plugin}Module"
    SOURCES "${feature_fixture_sources}/${plugin}.cpp"
    LIBS ModuleKit Mosaicore)
  list(APPEND PRODUCT_FEATURES_FIXTURE_TARGETS ProductFeaturesFixture${plugin})
endforeach()
